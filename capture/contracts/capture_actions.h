#pragma once

// How a capture ends. The capture session derives from this class, so the
// overlay's QML and the code name the values as the session's own
// (CaptureSession.Copy, CaptureSession::Action).

#include <QObject>

namespace qx::capture {

class CaptureActions : public QObject {
    Q_OBJECT

public:
    // The values are kept by the plug-in's settings.
    enum Action : int {
        Copy = 0,
        Save = 1,
        Cancel = 2,
        Pin = 3,
        Ocr = 4,
        OcrCopy = 5,
        OcrSearch = 6,
        OcrWeb = 7,
        Long = 8,
        Qr = 9,
        Delay = 10,
        CopyPin = 11,
        Record = 12,
        SavePrevious = 13,
        SaveAs = 14,
        OcrTranslate = 15,
        Formula = 16,
        Hang = 17,
        SavePdf = 18,
        OcrTable = 19,
    };
    Q_ENUM(Action)

protected:
    explicit CaptureActions(QObject* parent = nullptr)
        : QObject(parent)
    {
    }
};

} // namespace qx::capture
