#pragma once

// Text boxes and number badges: the annotation font, line metrics, the
// per-thread metrics cache, badge geometry, legible colours and number values.

#include "capture/annotation/annotation_records.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRectF>

#include <optional>

namespace qx::capture::annot {

struct TextMetrics {
    QSize size;
    double width = 0;
    int ascent = 0;
    int lineHeight = 1;
    double capHeight = 0;
    QRectF ink;
};

struct TextGlyphs : TextMetrics {
    QList<QGlyphRun> runs;
};

struct TextBoxLayout {
    QRect textRect;
    QRect boxRect;
    double radius = 0;
    QRectF ink;
};

struct BadgeLayout {
    QRectF badge;
    QString text;
    QPoint textOrigin;
    QRectF textInk;
    int outlineWidth = 0;
    double ringWidth = 0;
    QPoint noteOrigin;
    QRect noteRect;
    QRectF noteInk;
};

QString annotationFontFamily();
QFont defaultFont(int pixelSize, bool bold);
// With `visible` (layout coordinates), only the lines that come near it are
// laid out: the runs, ink and width then cover those lines alone.
TextGlyphs layoutTextGlyphs(const QString& text, int pixelSize, bool bold, const QRect& visible = QRect());
TextMetrics textMetrics(const QString& text, int pixelSize, bool bold);
// At least the width the text takes on one line, from the advances of its
// characters, without laying it out.
double advanceBound(const QString& text, int pixelSize, bool bold);
void clearTextMetricsCache();

TextBoxLayout textBoxLayout(const Item& item);
QRgb contrastColor(QRgb color);
constexpr QRgb badgeOutlineColor()
{
    return 0x4D212121;
}
BadgeLayout badgeLayout(const Item& item, int value, double dpr, NumberFormat format);
std::optional<Item> numberArrow(const Item& item, const QRectF& badge);
QHash<std::uint32_t, int> numberValues(const Document& document);

} // namespace qx::capture::annot
