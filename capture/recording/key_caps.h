#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// The words, sizes, picture, places and animation of the key caps that a
// recording shows.
namespace qx::capture::keycaps {

// One row of the key display.
struct Cap {
    QStringList parts; // modifier names, then the key; a text cap's one string
    bool text = false;
    bool truncated = false;
    std::int32_t count = 1;
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// The words for Space and the five mouse buttons, in that order.
using Words = std::array<QString, 6>;

// All rows stacked from the top, premultiplied ARGB, and each row's rectangle.
struct KeyCapPicture {
    QImage image;
    std::vector<QRect> rows;
};

// The name of a virtual key; empty for a key without one.
QString keyName(unsigned key, char16_t oemChar, const Words& words);
// Win, Ctrl, Alt, AltGr, Shift: those whose bit is set.
QStringList modifierNames(std::uint8_t modifiers);

// The cap height for a region (at least 20).
int capSize(QSize region, double pointerScale, double outputScale);
int capMargin(int n);
int capGap(int n);
int capSlide(int n);
// The rows that fit in the region, 1..3.
int maxCapRows(QSize region, int n);

KeyCapPicture renderKeyCap(std::span<const Cap> caps, const QFont& base, int n);
// The top-left corner of each row in region coordinates, in row order.
std::vector<QPoint> layoutCaps(const KeyCapPicture& picture, QSize region, int n, int place);
// The corner place mirrored sideways when the pointer lies in its zone.
int placeAwayFromPointer(int place, QPoint pointer, QSize region, int n);
// How far row `index` still is from its place while it slides in.
int capOffset(std::span<const Cap> caps, std::size_t index, std::int64_t now, int pitch, int slide);
float capOpacity(const Cap& cap, std::int64_t now);
// The baseline that centres `text` vertically on `centre`.
int textBaseline(const QString& text, const QFontMetricsF& metrics, double centre);

} // namespace qx::capture::keycaps
