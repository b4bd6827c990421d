/*
 * Paints shapes and text onto an image while recording the strings by block, so that the finished
 * screenshot carries its own reference text. Font and pen set by font() stay in force for later
 * text, which is why the shape methods save and restore the painter. finish() comes last: it ends
 * painting and joins the strings.
 */
#include "drawing.h"

#include <QFont>

namespace qx::bench::ocr {

QStringList wrapText(const QFontMetrics& metrics, int width, const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype k = 0; k < text.size();) {
        qsizetype end = k + 1;
        // A piece is one character from U+2E80 up, or a run of lower ones up to and including a
        // space: "ab 中文" splits into "ab ", "中" and "文".
        if (text[k].unicode() < 0x2e80) {
            while (end < text.size() && text[end - 1] != u' ' && text[end].unicode() < 0x2e80)
                ++end;
        }
        const QString piece = text.mid(k, end - k);
        // The measured width includes the piece's trailing space. A piece wider than `width` is
        // not broken but gets a line to itself.
        if (metrics.horizontalAdvance(line + piece) > width && !line.isEmpty()) {
            lines.append(line.trimmed());
            line.clear();
        }
        line += piece;
        k = end;
    }
    if (!line.trimmed().isEmpty())
        lines.append(line.trimmed());
    return lines;
}

Drawing::Drawing(QSize size, QColor background)
    : picture_(size, QImage::Format_RGB32)
{
    // A new QImage has undefined pixels, so it is filled before painting starts.
    picture_.fill(background);
    painter_.begin(&picture_);
}

void Drawing::font(const QString& family, int pixels, QColor colour, bool bold)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    painter_.setFont(f);
    painter_.setPen(colour);
}

void Drawing::fill(const QRect& rect, QColor colour)
{
    painter_.fillRect(rect, colour);
}

void Drawing::frame(const QRect& rect, QColor colour)
{
    painter_.save();
    painter_.setPen(colour);
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(rect);
    painter_.restore();
}

void Drawing::rounded(const QRect& rect, int radius, QColor colour, QColor border)
{
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.setPen(border.isValid() ? QPen(border) : QPen(Qt::NoPen));
    painter_.setBrush(colour);
    // The half-pixel inset centres a one-pixel border on pixel centres: a side from 10 to 30 is
    // stroked along 10.5 and 29.5, keeping the border inside the rectangle.
    painter_.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter_.restore();
}

void Drawing::text(QRect rect, const QString& text, int flags)
{
    // Measured in the current font, so font() has to be called first.
    if (rect.width() <= 0)
        rect.setWidth(painter_.fontMetrics().horizontalAdvance(text) + 2);
    painter_.drawText(rect, flags, text);
    drawn_[block_].append(text);
}

void Drawing::lines(int left, int top, int pitch, const QStringList& lines)
{
    // Zero width makes text() measure the line itself. With top 40 and pitch 24, the third line
    // starts at 88.
    for (qsizetype i = 0; i < lines.size(); ++i)
        text(QRect(left, top + int(i) * pitch, 0, pitch), lines[i]);
}

int Drawing::advance(const QString& text) const
{
    return painter_.fontMetrics().horizontalAdvance(text);
}

Screenshot Drawing::finish(const QString& name, bool ordered)
{
    painter_.end();
    QStringList all;
    // QMap iterates in ascending key order, so block 0 precedes block 1 even when it was drawn
    // later.
    for (const QStringList& texts : drawn_)
        all += texts;
    return {name, picture_, all.join('\n'), QString(), ordered};
}

} // namespace qx::bench::ocr
