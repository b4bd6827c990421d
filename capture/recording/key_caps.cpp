/*
 * Names keys, sizes and draws the rows of a key display, and works out where they sit and how they
 * move and fade. Almost all lengths derive from the cap height n that capSize picks, so the same n
 * must go to the drawing, layout and pointer functions for their results to fit together.
 * renderKeyCap stacks the rows in one image and records their rectangles; layoutCaps reads those
 * rectangles to place the rows in the region, and capOffset and capOpacity give the animation for
 * a moment `now`. The functions keep no state between calls, so times and places come from the
 * caller.
 */
#include "capture/recording/key_caps.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qx::capture::keycaps {

namespace {

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

// Rounds up so that a piece is not made narrower than its text.
int advance(const QFontMetricsF& metrics, const QString& text)
{
    return static_cast<int>(std::ceil(metrics.horizontalAdvance(text)));
}

// Returns UTF-8, since the arrows and the minus sign are not ASCII, or nullptr for a key that has
// no fixed name here.
const char* fixedName(unsigned key)
{
    switch (key) {
    case 8:
        return "Backspace";
    case 9:
        return "Tab";
    case 13:
        return "Enter";
    case 19:
        return "Pause";
    case 20:
        return "CapsLock";
    case 27:
        return "Esc";
    case 33:
        return "PgUp";
    case 34:
        return "PgDn";
    case 35:
        return "End";
    case 36:
        return "Home";
    case 37:
        return "\u2190";
    case 38:
        return "\u2191";
    case 39:
        return "\u2192";
    case 40:
        return "\u2193";
    case 44:
        return "PrtSc";
    case 45:
        return "Insert";
    case 46:
        return "Delete";
    case 93:
        return "Menu";
    case 106:
        return "Num *";
    case 107:
        return "Num +";
    case 109:
        return "Num -";
    case 110:
        return "Num .";
    case 111:
        return "Num /";
    case 144:
        return "NumLock";
    case 145:
        return "ScrollLock";
    case 173:
        return "Mute";
    case 174:
        return "Volume \u2212";
    case 175:
        return "Volume +";
    case 176:
        return "Next track";
    case 177:
        return "Previous track";
    case 178:
        return "Stop";
    case 179:
        return "Play/Pause";
    default:
        return nullptr;
    }
}

enum class Segment { Key, Plus, Count, Text };

// A part of a row, measured first and drawn later. The width includes the padding on both sides,
// so pieces are placed by adding widths.
struct Piece {
    Segment kind;
    QString text;
    int width;
};

} // namespace

// Tries the computed ranges first, then the caller's words, the fixed names and at last the
// character given in oemChar. For example 65 gives "A", 97 gives "Num 1" and 123 gives "F12".
QString keyName(unsigned key, char16_t oemChar, const Words& words)
{
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return QString(QChar(static_cast<char16_t>(key)));
    if (key >= 96 && key <= 105)
        return QStringLiteral("Num %1").arg(key - 96);
    if (key >= 112 && key <= 135)
        return QStringLiteral("F%1").arg(key - 111);
    // Words start with Space, so the buttons begin at index 1; key 3 has no word, which is why 4,
    // 5 and 6 map to 3, 4 and 5.
    switch (key) {
    case 1:
        return words[1];
    case 2:
        return words[2];
    case 4:
        return words[3];
    case 5:
        return words[4];
    case 6:
        return words[5];
    case 32:
        return words[0];
    default:
        break;
    }
    if (const char* name = fixedName(key))
        return QString::fromUtf8(name);
    // Control characters (below 32 and 127 to 159) are refused, as they would draw nothing
    // readable; such a key ends up with an empty name.
    if (key >= 186 && key <= 226 && ((oemChar >= 32 && oemChar <= 126) || oemChar > 159))
        return QString(QChar(oemChar)).toUpper();
    return {};
}

QStringList modifierNames(std::uint8_t modifiers)
{
    // The table order, not the bit order, decides the order on screen: 3 gives Ctrl, Shift and 9
    // gives Win, Ctrl. Bits outside the table are ignored.
    static const std::pair<std::uint8_t, const char*> names[]
        = {{8, "Win"}, {1, "Ctrl"}, {4, "Alt"}, {16, "AltGr"}, {2, "Shift"}};
    QStringList list;
    for (const auto& [bit, name] : names) {
        if (modifiers & bit)
            list.append(QLatin1String(name));
    }
    return list;
}

// Takes the larger of 5% of the shorter side and 36 pixels times the pointer scale. A 1920x1080
// region at pointer scale 1 gives max(54, 36) = 54.
int capSize(QSize region, double pointerScale, double outputScale)
{
    const double m = std::min(region.width(), region.height());
    // If the output is shrunk, the cap grows so that about 34 pixels remain after scaling: at 0.5
    // it needs 68.
    double c = std::max(m * 0.05, std::clamp(pointerScale, 0.75, 4.0) * 36);
    if (outputScale > 0 && outputScale < 1 && 34 / outputScale > c)
        c = 34 / outputScale;
    // The 16% limit keeps caps from filling a small region, but the floor of 20 comes last and
    // wins: a shorter side of 100 gives 16, raised to 20.
    return std::max(20, rounded(std::min(m * 0.16, c)));
}

int capMargin(int n)
{
    return std::max(8, rounded(n * 0.5));
}

int capGap(int n)
{
    return std::max(2, rounded(n * 0.16));
}

int capSlide(int n)
{
    return std::max(4, rounded(n * 0.4));
}

int maxCapRows(QSize region, int n)
{
    const int gap = capGap(n);
    // k rows take k * n + (k - 1) * gap plus two margins; solved for k this is the quotient here.
    // With n = 54, gap 9 and margin 27, a height of 200 gives 155 / 63 = 2. A region too low for
    // one row still gets 1.
    return std::clamp((gap + region.height() - 2 * capMargin(n)) / (n + gap), 1, 3);
}

int textBaseline(const QString& text, const QFontMetricsF& metrics, double centre)
{
    // Text below U+2000 is centred by the capital height, so letters share a baseline whether or
    // not they have descenders. Arrows, the ellipsis and other symbols do not follow that height
    // and are centred by their real bounds.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x2000; });
    if (plain)
        return rounded(centre + metrics.capHeight() / 2);
    const QRectF tight = metrics.tightBoundingRect(text);
    // The bounds are relative to the baseline with negative values above it: top -10 and height 8
    // have their middle at -6, so the baseline goes 6 below the centre.
    return rounded(centre - (tight.top() + tight.height() / 2));
}

// Measures the rows first, because the image needs the widest one, then draws them. An empty span
// returns a null image and no rows.
KeyCapPicture renderKeyCap(std::span<const Cap> caps, const QFont& base, int n)
{
    KeyCapPicture result;
    if (caps.empty())
        return result;
    // For n = 54 this gives pad 8, key height h 38, bottom edge depth 3, and side padding v 11 for
    // keys and text and w 6 for plus signs and counts.
    const int pad = std::max(2, rounded(n * 0.14));
    const int h = n - 2 * pad;
    const int depth = std::max(1, rounded(h * 0.07));
    const int v = std::max(3, rounded(h * 0.3));
    const int w = std::max(2, rounded(h * 0.16));

    QFont bold = base;
    bold.setPixelSize(std::max(9, rounded(h * 0.5)));
    bold.setWeight(QFont::Bold);
    bold.setStyleStrategy(QFont::PreferAntialias);
    QFont normal = bold;
    normal.setWeight(QFont::Normal);
    QFont small = normal;
    small.setPixelSize(std::max(8, rounded(bold.pixelSize() * 0.85)));
    const QFontMetricsF boldMetrics(bold), normalMetrics(normal), smallMetrics(small);

    std::vector<std::vector<Piece>> rows;
    int widest = 0;
    for (const Cap& cap : caps) {
        std::vector<Piece> pieces;
        // A text cap uses its first part and ignores count; the ellipsis goes in front of the
        // text.
        if (cap.text) {
            const QString text = (cap.truncated ? QStringLiteral("\u2026") : QString())
                + (cap.parts.isEmpty() ? QString() : cap.parts[0]);
            pieces.push_back({Segment::Text, text, advance(normalMetrics, text) + 2 * v});
        } else {
            for (qsizetype i = 0; i < cap.parts.size(); ++i) {
                if (i > 0)
                    pieces.push_back(
                        {Segment::Plus, QStringLiteral("+"), advance(smallMetrics, QStringLiteral("+")) + 2 * w});
                // The minimum width h makes a key with a short name square.
                pieces.push_back({Segment::Key, cap.parts[i], std::max(h, advance(boldMetrics, cap.parts[i]) + 2 * v)});
            }
            if (cap.count > 1) {
                const QString count = QStringLiteral("\u00D7%1").arg(cap.count);
                pieces.push_back({Segment::Count, count, advance(boldMetrics, count) + 2 * w});
            }
        }
        int width = 2 * pad;
        for (const Piece& piece : pieces)
            width += piece.width;
        widest = std::max(widest, width);
        rows.push_back(std::move(pieces));
    }

    const int count = static_cast<int>(rows.size());
    // Rows are n high with 2 transparent pixels between them and none after the last, so three
    // rows of 54 need 166. This spacing belongs to the image; on screen layoutCaps uses capGap.
    result.image = QImage(widest, (n + 2) * count - 2, QImage::Format_ARGB32_Premultiplied);
    result.image.fill(Qt::transparent);
    QPainter painter(&result.image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const int keyRadius = std::max(2, rounded(h * 0.18));
    for (int i = 0; i < count; ++i) {
        const std::vector<Piece>& pieces = rows[static_cast<std::size_t>(i)];
        // Must add up as in the measuring loop above, or a row could be wider than the image.
        int width = 2 * pad;
        for (const Piece& piece : pieces)
            width += piece.width;
        const QRect row(0, i * (n + 2), width, n);
        result.rows.push_back(row);
        painter.setPen(QPen(QColor(255, 255, 255, 52), 1));
        painter.setBrush(QColor(22, 22, 25, 226));
        const double radius = rounded(n * 0.22);
        // The half-pixel inset centres the one-pixel outline on pixels, so it stays sharp and
        // inside the row.
        painter.drawRoundedRect(QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

        const int keyTop = row.top() + pad;
        // Centre of the lighter key face, without the darker strip left visible below it.
        const double centre = keyTop + (h - depth) / 2.0;
        int x = pad;
        for (const Piece& piece : pieces) {
            switch (piece.kind) {
            case Segment::Key: {
                painter.setPen(Qt::NoPen);
                painter.setBrush(QColor(46, 46, 52));
                painter.drawRoundedRect(QRectF(x, keyTop, piece.width, h), keyRadius, keyRadius);
                painter.setBrush(QColor(76, 76, 84));
                painter.drawRoundedRect(QRectF(x, keyTop, piece.width, h - depth), keyRadius, keyRadius);
                painter.setFont(bold);
                painter.setPen(Qt::white);
                const int left = rounded(x + (piece.width - advance(boldMetrics, piece.text)) / 2.0);
                painter.drawText(left, textBaseline(piece.text, boldMetrics, centre), piece.text);
                break;
            }
            case Segment::Plus: {
                painter.setFont(small);
                painter.setPen(QColor(176, 176, 184));
                const int left = rounded(x + (piece.width - advance(smallMetrics, piece.text)) / 2.0);
                painter.drawText(left, textBaseline(piece.text, smallMetrics, centre), piece.text);
                break;
            }
            case Segment::Count:
                painter.setFont(bold);
                painter.setPen(Qt::white);
                painter.drawText(x + w, textBaseline(piece.text, boldMetrics, centre), piece.text);
                break;
            case Segment::Text:
                painter.setFont(normal);
                painter.setPen(Qt::white);
                painter.drawText(x + v, textBaseline(piece.text, normalMetrics, row.top() + n / 2.0), piece.text);
                break;
            }
            x += piece.width;
        }
    }
    return result;
}

// Places are 0 bottom right, 1 bottom centre, 2 bottom left, 3 top left, 4 top centre and 5 top
// right.
std::vector<QPoint> layoutCaps(const KeyCapPicture& picture, QSize region, int n, int place)
{
    const int margin = capMargin(n);
    const int gap = capGap(n);
    const bool bottom = place <= 2;
    std::vector<QPoint> points(picture.rows.size());
    int e = bottom ? region.height() - margin : margin;
    // Runs backwards so that the last row sits next to the edge and earlier ones stack away from
    // it, at the top as well as at the bottom. With n = 54 and a height of 1080, the last row
    // starts at 999 and the one before at 936.
    for (std::size_t i = points.size(); i-- > 0;) {
        const QRect& row = picture.rows[i];
        int x = margin;
        if (place == 0 || place == 5)
            x = region.width() - margin - row.width();
        else if (place == 1 || place == 4)
            x = (region.width() - row.width()) / 2;
        if (bottom) {
            points[i] = QPoint(x, e - row.height());
            e -= row.height() + gap;
        } else {
            points[i] = QPoint(x, e);
            e += row.height() + gap;
        }
    }
    return points;
}

// Swaps left and right for the corner places; the centre places have no mirror and come back
// unchanged. The zone tested is that of the place passed in, and the pointer must be in region
// coordinates.
int placeAwayFromPointer(int place, QPoint pointer, QSize region, int n)
{
    int mirrored = 0;
    switch (place) {
    case 0:
        mirrored = 2;
        break;
    case 2:
        mirrored = 0;
        break;
    case 3:
        mirrored = 5;
        break;
    case 5:
        mirrored = 3;
        break;
    default:
        return place;
    }
    // Limiting the zone to half the region keeps it from overlapping its mirror image, so moving
    // the caps does not put them in a zone that also holds the pointer. For n = 54 it is at most
    // 486 by 243.
    const int zoneWidth = std::min(9 * n, region.width() / 2);
    const int zoneHeight = std::min(9 * n / 2, region.height() / 2);
    const bool right = place == 0 || place == 5;
    const bool bottom = place <= 2;
    const QRect zone(
        right ? region.width() - zoneWidth : 0, bottom ? region.height() - zoneHeight : 0, zoneWidth, zoneHeight);
    return zone.contains(pointer) ? mirrored : place;
}

// The row's own slide plus one pitch for each later cap still arriving. If pitch equals the row
// step of layoutCaps, this cancels the jump older rows make when a cap is added, and they glide
// instead. index must be within caps.
int capOffset(std::span<const Cap> caps, std::size_t index, std::int64_t now, int pitch, int slide)
{
    const auto remaining = [now](const Cap& cap) {
        // Cubic ease-out over 2,000,000 time units: halfway, 0.125 of the distance remains, so a
        // pitch of 63 leaves about 8. Before cap.first the full offset applies.
        const double e = std::clamp(static_cast<double>(now - cap.first) / 2'000'000, 0.0, 1.0);
        return (1 - e) * (1 - e) * (1 - e);
    };
    double offset = remaining(caps[index]) * slide;
    for (std::size_t j = index + 1; j < caps.size(); ++j)
        offset += remaining(caps[j]) * pitch;
    return rounded(offset);
}

// Fade-in counts from first and fade-out from last, so moving last forward keeps a cap visible
// without fading it in again. After 25,000,000 idle units it fades over 2,000,000: at 26,000,000
// the result is 0.5, and from 27,000,000 it is 0.
float capOpacity(const Cap& cap, std::int64_t now)
{
    const float fadeIn = std::clamp(static_cast<float>(now - cap.first) / 1'600'000.0f, 0.0f, 1.0f);
    const std::int64_t idle = now - cap.last;
    const float fadeOut = idle <= 25'000'000
        ? 1.0f
        : std::clamp(1.0f - static_cast<float>(idle - 25'000'000) / 2'000'000.0f, 0.0f, 1.0f);
    // The smaller value wins, so a cap that starts to fade out early does not brighten.
    return std::min(fadeIn, fadeOut);
}

} // namespace qx::capture::keycaps
