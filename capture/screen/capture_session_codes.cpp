#include "capture/screen/capture_session.h"

// The QR codes found in a resting selection, as the overlay lists them, and
// the capture they finish when one is clicked.
namespace qx::capture {

void CaptureSession::updateCodeMarks(bool resting)
{
    if (resting && quickMode_ == 0)
        codeMarks_.setPicture(annotation_.picture(), selection_.rect);
    else
        codeMarks_.clear();
}

QVariantList CaptureSession::codeMarks() const
{
    QVariantList list;
    for (const CodeMark& mark : codeMarks_.marks()) {
        list.append(QVariantMap{{QStringLiteral("x"), mark.rect.x()}, {QStringLiteral("y"), mark.rect.y()},
            {QStringLiteral("width"), mark.rect.width()}, {QStringLiteral("height"), mark.rect.height()},
            {QStringLiteral("text"), mark.text}, {QStringLiteral("link"), !codeLink(mark.text).isEmpty()}});
    }
    return list;
}

void CaptureSession::readCode(int index)
{
    const QList<CodeMark>& marks = codeMarks_.marks();
    if (!active_ || index < 0 || index >= marks.size())
        return;
    readCodeText_ = marks[index].text;
    finish(Qr);
    // The controller took the text while finishing; a refused finish drops it.
    readCodeText_.clear();
}

} // namespace qx::capture
