#pragma once

// The selection over all screens of one capture: the phase, the hover
// rectangle, the chosen rectangle and the decision that ends the capture.

#include <QObject>
#include <QRect>

namespace qx::capture {

class CaptureSession : public QObject {
    Q_OBJECT

public:
    // How a capture ends; the values are kept by the plug-in's settings.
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

    explicit CaptureSession(QObject* parent = nullptr);

signals:
    void finished(qx::capture::CaptureSession::Action action, int screen, const QRect& rect);
};

} // namespace qx::capture
