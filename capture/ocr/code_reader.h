#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// QR Code and Micro QR Code reading.
namespace qx::capture {

struct CodeMark {
    QString text; // the decoded text
    QRect rect; // bounding box in the read picture's pixels, inclusive corners
    friend bool operator==(const CodeMark&, const CodeMark&) = default;
};

// The codes of a picture, each text once. `hard` also tries turned pictures
// and, when nothing is found, the picture enlarged two and three times.
// No codes when the decoder cannot be used (see codeReaderProblem).
QList<CodeMark> readCodes(const QImage& picture, bool hard);
// Why no code can be read (the decoder's module is missing or damaged), or
// empty when codes can be read.
QString codeReaderProblem();
// readCodes(picture.copy(area), false), the marks in `picture`'s pixels.
QList<CodeMark> readCodesIn(const QImage& picture, const QRect& area);
QStringList codeTexts(const QImage& picture);
// The trimmed text when it is an http or https address with a host, else empty.
QString codeLink(const QString& text);

} // namespace qx::capture
