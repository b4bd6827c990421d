#pragma once

#include "capture/contracts/redact_line.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// Translated text painted over a picture where the recognised text stood.
namespace qx::capture {

// Recognised lines grouped into one paragraph.
struct TranslationBlock {
    QRect rect; // the lines' united boxes, in picture pixels
    QString text; // the lines joined as wrapped text
    double lineHeight = 0; // average height of its lines
    int lineCount = 0;
    bool horizontal = false; // its first line is level; only level blocks are painted
};

struct BlockColours {
    QColor background;
    QColor ink;
};

// Paragraph blocks of the lines, in reading order.
QList<TranslationBlock> translationBlocks(const QList<RedactLine>& lines);
// The picture with each block's translated text over it; null when the
// picture is null or the counts differ.
QImage paintTranslation(
    const QImage& picture, const QList<TranslationBlock>& blocks, const QStringList& texts, const QFont& font);

BlockColours blockColours(const QImage& picture, const QRect& rect);
// Free background runs at the left and at the right; -1 where unbounded.
std::pair<int, int> sideMargins(const QImage& picture, const QRect& rect, const QColor& background);
int roomRight(
    const QImage& picture, const QRect& rect, const QColor& background, const QList<TranslationBlock>& blocks, int own);
double strokeWeight(const QImage& picture, const QRect& rect, const BlockColours& colours, double lineHeight);

} // namespace qx::capture
