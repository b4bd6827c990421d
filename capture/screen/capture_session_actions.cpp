#include "capture/screen/capture_session.h"

// Which finishing actions the capture can carry out, and the toolbar
// buttons that go with the ones it cannot.
namespace qx::capture {

namespace {

struct ButtonOf {
    CaptureSession::Action action;
    const char* id;
};

constexpr ButtonOf buttons[] = {
    {CaptureSession::Pin, "pin"},
    {CaptureSession::Hang, "hang"},
    {CaptureSession::Ocr, "ocr"},
    {CaptureSession::OcrTable, "table"},
    {CaptureSession::OcrTranslate, "translate"},
    {CaptureSession::Formula, "formula"},
    {CaptureSession::Qr, "qr"},
    {CaptureSession::Long, "long"},
    {CaptureSession::Record, "record"},
};

} // namespace

void CaptureSession::setUnavailable(const QList<Action>& actions)
{
    if (actions == unavailable_)
        return;
    unavailable_ = actions;
    emit unavailableChanged();
}

QStringList CaptureSession::unavailableButtons() const
{
    QStringList ids;
    for (const ButtonOf& b : buttons) {
        if (unavailable_.contains(b.action))
            ids.append(QString::fromLatin1(b.id));
    }
    return ids;
}

} // namespace qx::capture
