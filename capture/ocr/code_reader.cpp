/*
 * Runs pictures through the decoder that codeDecoder supplies and shapes the results for callers:
 * marks moved into the whole picture, plain texts, or a checked web link. Without a decoder the
 * reads come back empty, and codeReaderProblem tells why.
 */
#include "capture/ocr/code_reader.h"

#include "capture/ocr/code_decoder.h"

#include <QUrl>

#include <algorithm>

namespace qx::capture {

namespace {

constexpr int longestLink = 2048;

} // namespace

QList<CodeMark> readCodes(const QImage& picture, bool hard)
{
    if (picture.isNull())
        return {};
    const DecodeCodes decode = codeDecoder();
    return decode ? decode(picture, hard) : QList<CodeMark>{};
}

QString codeReaderProblem()
{
    QString problem;
    codeDecoder(&problem);
    return problem;
}

QList<CodeMark> readCodesIn(const QImage& picture, const QRect& area)
{
    QList<CodeMark> found = readCodes(picture.copy(area), false);
    // The copy starts at 0,0, so a mark at 10,20 in an area at 100,50 moves to 110,70.
    for (CodeMark& mark : found)
        mark.rect.translate(area.topLeft());
    return found;
}

QStringList codeTexts(const QImage& picture)
{
    QStringList texts;
    for (const CodeMark& mark : readCodes(picture, true))
        texts.append(mark.text);
    return texts;
}

QString codeLink(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > longestLink)
        return {};
    // Trimming took only the ends; white space or a control character inside still refuses the
    // text.
    if (std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.isSpace() || c.unicode() <= 0x1F; }))
        return {};
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host(QUrl::FullyDecoded).isEmpty())
        return {};
    return trimmed;
}

} // namespace qx::capture
