/*
 * Groups recognised lines into paragraphs and paints replacement text over them in the look of the
 * picture. translationBlocks comes first; paintTranslation then takes its blocks with one text for
 * each, in the same order. For a block it measures the colours, stroke weight and free room around
 * the old text, erases that text and fits the new one. The measurements read an untouched copy of
 * the picture, so what is painted for one block cannot disturb the next. No state is kept between
 * calls.
 */
#include "capture/ocr/translation_overlay.h"

#include "capture/util/capture_util.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx::capture {

namespace {

// Sum of the channel differences, from 0 to 765 (black against white); alpha is ignored.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The weights add up to 32, so the result stays within 0 to 255.
int lightness(const QColor& c)
{
    return (11 * c.red() + 16 * c.green() + 5 * c.blue()) / 32;
}

// The position must lie inside the picture. Channels off by 9, 10 and 10 sum to 29 and still pass;
// 10 in all three does not.
bool backgroundLike(const QImage& picture, int x, int y, QRgb background)
{
    return distance(picture.pixel(x, y), background) < 30;
}

// The height is measured along the line's own sides, since the upright box of a tilted line is
// taller than its text.
struct LinePlace {
    QRect rect;
    double height = 0;
    QString text;
    bool level = false;
};

} // namespace

// Lines are sorted from top to bottom, and each one either continues an earlier paragraph or
// starts its own. Lines without four corners or without text are left out, so the blocks do not
// match the given lines by index.
QList<TranslationBlock> translationBlocks(const QList<RedactLine>& lines)
{
    QList<LinePlace> places;
    for (const RedactLine& line : lines) {
        const QString text = line.text.simplified();
        if (line.corners.size() != 4 || text.isEmpty())
            continue;
        const QPolygonF& c = line.corners;
        const auto length = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
        LinePlace place;
        place.rect = c.boundingRect().toAlignedRect();
        // Mean of the two side edges, corner 0 to 3 and corner 1 to 2: sides of 20 and 22 give 21.
        place.height = (length(c[0], c[3]) + length(c[1], c[2])) / 2;
        place.text = text;
        // Level means that the top edge rises or falls by at most a twentieth of its width, 10
        // pixels over 200.
        place.level = std::abs(c[1].x() - c[0].x()) * 0.05 >= std::abs(c[1].y() - c[0].y());
        places.append(place);
    }
    // A line can join only blocks made from lines sorted before it, so this order has to stand
    // before the grouping starts.
    std::stable_sort(places.begin(), places.end(), [](const LinePlace& a, const LinePlace& b) {
        return a.rect.top() != b.rect.top() ? a.rect.top() < b.rect.top() : a.rect.left() < b.rect.left();
    });

    // The left edge stays that of the first line, so small shifts cannot add up down a paragraph.
    // The right edge is exclusive and grows to the furthest line.
    struct Building {
        TranslationBlock block;
        int left = 0;
        int right = 0;
        double heights = 0;
        LinePlace last;
    };
    std::vector<Building> blocks;
    for (const LinePlace& line : places) {
        Building* taker = nullptr;
        // Newest blocks are tried first and the first match wins. Going on to older ones lets a
        // column continue although lines of a neighbouring column were sorted in between.
        for (auto it = blocks.rbegin(); it != blocks.rend() && !taker; ++it) {
            const LinePlace& last = it->last;
            const double g = std::max(line.height, last.height);
            // QRect's bottom is the last row inside it, so one is added; boxes that touch have a
            // gap of 0.
            const double gap = line.rect.top() - (last.rect.bottom() + 1);
            const int rightmost = std::max(it->right, line.rect.right() + 1);
            // With a greater height of 20, the heights may differ by 5, the gap may run from -7 to
            // 18 and the left edges may be 16 apart. The previous line must be at least 160 wide
            // and end within 50 of the paragraph's right edge: a line that stops well short ends
            // its paragraph.
            if (last.level && line.level && std::abs(line.height - last.height) <= 0.25 * g && gap >= -0.35 * g
                && gap <= 0.9 * g && std::abs(line.rect.left() - it->left) <= 0.8 * g && last.rect.width() >= 8 * g
                && rightmost - (last.rect.right() + 1) <= 2.5 * g && continuesLine(last.text, line.text))
                taker = &*it;
        }
        if (taker) {
            joinWrappedLine(taker->block.text, line.text);
            taker->block.rect = taker->block.rect.united(line.rect);
            ++taker->block.lineCount;
            taker->right = std::max(taker->right, line.rect.right() + 1);
            taker->heights += line.height;
            taker->last = line;
            continue;
        }
        // The pointer into the vector is no longer used at this point, as push_back may move the
        // elements.
        Building made;
        made.block.rect = line.rect;
        made.block.text = line.text;
        made.block.lineCount = 1;
        // Joining asks both lines to be level, so a block that is not level holds a single line.
        made.block.horizontal = line.level;
        made.left = line.rect.left();
        made.right = line.rect.right() + 1;
        made.heights = line.height;
        made.last = line;
        blocks.push_back(made);
    }
    QList<TranslationBlock> out;
    for (Building& b : blocks) {
        // The count starts at 1, so the division holds: heights of 20, 22 and 21 give 21.
        b.block.lineHeight = b.heights / b.block.lineCount;
        out.append(b.block);
    }
    return out;
}

// The background is the median of a thin ring around the rectangle, channel by channel, so a few
// stray pixels do not tint it. The ink is the mean of the samples inside that differ most from it.
BlockColours blockColours(const QImage& picture, const QRect& rect)
{
    const QRect r = rect.intersected(picture.rect());
    if (r.isEmpty())
        return {Qt::white, Qt::black};
    const QRect ring = r.adjusted(-2, -2, 2, 2).intersected(picture.rect());
    std::vector<int> reds, greens, blues;
    auto sample = [&](int x, int y) {
        const QRgb p = picture.pixel(x, y);
        reds.push_back(qRed(p));
        greens.push_back(qGreen(p));
        blues.push_back(qBlue(p));
    };
    for (int x = ring.left(); x <= ring.right(); ++x) {
        sample(x, ring.top());
        // In a ring one row high, top and bottom are the same row, which must not be counted
        // twice.
        if (ring.bottom() != ring.top())
            sample(x, ring.bottom());
    }
    // The corners were taken with the top and bottom rows, so these two rows are left out.
    for (int y = ring.top() + 1; y < ring.bottom(); ++y) {
        sample(ring.left(), y);
        if (ring.right() != ring.left())
            sample(ring.right(), y);
    }
    auto median = [](std::vector<int>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const QColor background(median(reds), median(greens), median(blues));
    const QRgb back = background.rgb();

    // Large areas are sampled on a grid: 400 by 200 pixels gives a step of 2 and 20000 samples; up
    // to 20000 pixels each one is looked at.
    const int step = std::max(1, int(std::floor(std::sqrt(double(r.width()) * r.height() / 20000.0))));
    int largest = 0;
    for (int y = r.top(); y <= r.bottom(); y += step) {
        for (int x = r.left(); x <= r.right(); x += step)
            largest = std::max(largest, distance(picture.pixel(x, y), back));
    }
    if (largest >= 60) {
        qint64 red = 0, green = 0, blue = 0, count = 0;
        for (int y = r.top(); y <= r.bottom(); y += step) {
            for (int x = r.left(); x <= r.right(); x += step) {
                const QRgb p = picture.pixel(x, y);
                // With a largest distance of 300, samples from 240 up count as ink, which leaves
                // out the blended edges of letters. Both passes must use the same grid: the
                // furthest sample is then met again, and count cannot be 0.
                if (distance(p, back) * 10 >= largest * 8) {
                    red += qRed(p);
                    green += qGreen(p);
                    blue += qBlue(p);
                    ++count;
                }
            }
        }
        return {background, QColor(int(red / count), int(green / count), int(blue / count))};
    }
    // 4096 is 128 times the weights' sum of 32, so this splits at middle lightness without
    // dividing.
    const bool light = 11 * background.red() + 16 * background.green() + 5 * background.blue() >= 4096;
    return {background, light ? QColor(Qt::black) : QColor(Qt::white)};
}

// Counts background columns outwards along three rows, at a quarter, half and three quarters of
// the height, and keeps the shortest run on each side. One row that reaches the picture's edge
// makes that side unbounded.
std::pair<int, int> sideMargins(const QImage& picture, const QRect& rect, const QColor& background)
{
    const QRect r = rect.intersected(picture.rect());
    if (r.isEmpty())
        return {-1, -1};
    const QRgb back = background.rgb();
    int left = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::max();
    bool leftOpen = false;
    bool rightOpen = false;
    for (const int y : {r.top() + r.height() / 4, r.top() + r.height() / 2, r.bottom() - r.height() / 4}) {
        int x = r.left() - 1;
        while (x >= 0 && backgroundLike(picture, x, y, back))
            --x;
        leftOpen = leftOpen || x < 0;
        // The walk stops on the first foreign column: a left edge at 50 and a stop at 39 give 10
        // free columns.
        left = std::min(left, r.left() - 1 - x);
        x = r.right() + 1;
        while (x < picture.width() && backgroundLike(picture, x, y, back))
            ++x;
        rightOpen = rightOpen || x >= picture.width();
        right = std::min(right, x - (r.right() + 1));
    }
    return {leftOpen ? -1 : left, rightOpen ? -1 : right};
}

// Free columns at the right of a rectangle, up to the next block that shares rows with it or the
// first column that is not background.
int roomRight(
    const QImage& picture, const QRect& rect, const QColor& background, const QList<TranslationBlock>& blocks, int own)
{
    int limit = picture.width() - 2;
    for (int i = 0; i < blocks.size(); ++i) {
        const QRect& other = blocks[i].rect;
        // A neighbour starting at 200 sets the limit to 196, which leaves three columns between
        // them.
        if (i != own && other.left() > rect.right() && other.top() <= rect.bottom() && other.bottom() >= rect.top())
            limit = std::min(limit, other.left() - 4);
    }
    const QRgb back = background.rgb();
    const int top = std::max(0, rect.top());
    const int bottom = std::min(picture.height() - 1, rect.bottom());
    int column = rect.right() + 1;
    for (; column <= limit; ++column) {
        bool free = true;
        for (int y = top; y <= bottom && free; y += 2)
            free = backgroundLike(picture, column, y, back);
        if (!free)
            break;
    }
    // Two of the free columns are held back: a right edge at 100 and a stop at 121 mean 20 free
    // columns and a result of 18.
    return std::max(0, column - rect.right() - 3);
}

// Typical stroke thickness as a share of the line height: the median width of the ink runs met
// along the rows. Returns 0 when it cannot be measured, which paintTranslation takes as normal
// weight.
double strokeWeight(const QImage& picture, const QRect& rect, const BlockColours& colours, double lineHeight)
{
    const QRect r = rect.intersected(picture.rect());
    const QRgb back = colours.background.rgb();
    const int contrast = distance(colours.ink.rgb(), back);
    if (r.isEmpty() || contrast <= 59 || lineHeight <= 0)
        return 0;
    std::vector<double> runs;
    for (int y = r.top(); y <= r.bottom(); y += std::max(1, r.height() / 48)) {
        double sum = 0;
        // The loop goes one column past the right edge, where the share is 0, so a stroke that
        // touches the edge is closed too.
        for (int x = r.left(); x <= r.right() + 1; ++x) {
            const double share
                = x <= r.right() ? std::min(1.0, double(distance(picture.pixel(x, y), back)) / contrast) : 0.0;
            // Blended pixels count by their share of full ink: 0.5, 1 and 0.5 make a stroke of 2
            // pixels, or 0.1 for a line height of 20.
            if (share >= 0.2) {
                sum += share;
            } else if (sum > 0) {
                runs.push_back(sum);
                sum = 0;
            }
        }
    }
    if (runs.size() < 12)
        return 0;
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2] / lineHeight;
}

// Works in three passes: choose the blocks and measure their colours, erase the old text of the
// chosen ones, then draw. Erasing must be finished before drawing starts, or a block's erased
// border could cut into a neighbour's new text.
QImage paintTranslation(
    const QImage& picture, const QList<TranslationBlock>& blocks, const QStringList& texts, const QFont& font)
{
    if (picture.isNull() || texts.size() != blocks.size())
        return {};
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    QImage painted = source.copy();
    struct Kept {
        int index;
        QRect block;
        QRect erase;
        QString text;
        BlockColours colours;
    };
    std::vector<Kept> kept;
    for (int i = 0; i < blocks.size(); ++i) {
        const TranslationBlock& b = blocks[i];
        const QString text = texts[i].simplified();
        const QRect clipped = b.rect.intersected(source.rect());
        // A text that came back unchanged keeps its original pixels.
        if (!b.horizontal || text.isEmpty() || text == b.text || clipped.isEmpty())
            continue;
        const int e = std::clamp(int(std::lround(b.lineHeight * 0.15)), 2, 6);
        const QRect erase = clipped.adjusted(-2, -e, 2, e).intersected(source.rect());
        kept.push_back({i, clipped, erase, text, blockColours(source, erase)});
    }

    QPainter painter(&painted);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Kept& k : kept)
        painter.fillRect(k.erase, k.colours.background);
    for (const Kept& k : kept) {
        const TranslationBlock& b = blocks[k.index];
        // A line height of 30 starts at 23 pixels and may shrink to 14; neither goes below 9.
        const int size = std::max(9, int(std::lround(b.lineHeight * 0.78)));
        const int smallest = std::max(9, int(std::lround(size * 0.6)));
        const bool inkLighter = lightness(k.colours.ink) > lightness(k.colours.background);
        const double threshold = inkLighter ? 0.105 : 0.085;
        const bool bold = strokeWeight(source, k.block, k.colours, b.lineHeight) >= threshold;
        const bool wrap = b.lineCount > 1 || k.block.height() > 2.2 * b.lineHeight;
        bool centred = false;
        if (!wrap) {
            const auto [left, right] = sideMargins(source, k.erase, k.colours.background);
            // Margins of 80 and 72 differ by 8, within an eighth of the larger, and count as
            // centred; 80 and 60 do not. An unbounded side is -1 and fails the first tests.
            centred = left >= 4 && right >= 4 && std::abs(left - right) <= std::max(3, std::max(left, right) / 8);
        }
        QRect area = k.block;
        QFont f = font;
        f.setWeight(bold ? QFont::Bold : QFont::Normal);
        // Leaves the tried size in the font, which fit() relies on: when it returns, the font
        // already has the size to draw with.
        auto fits = [&](int pixels, const QRect& box) {
            f.setPixelSize(pixels);
            const QFontMetricsF metrics(f);
            if (wrap)
                return metrics.boundingRect(QRectF(0, 0, box.width(), 100000), Qt::TextWordWrap, k.text).height()
                    <= box.height() + 2;
            return metrics.horizontalAdvance(k.text) <= box.width();
        };
        auto fit = [&](const QRect& box) {
            for (int pixels = size; pixels >= smallest; --pixels) {
                if (fits(pixels, box))
                    return true;
            }
            f.setPixelSize(smallest);
            return false;
        };
        bool fitted = fit(area);
        // A single line may take free room beside it, centred text on both sides alike; wrapped
        // text keeps its box.
        if (!fitted && !wrap) {
            if (!centred) {
                area.setRight(area.right() + roomRight(source, k.block, k.colours.background, blocks, k.index));
            } else {
                const auto [left, right] = sideMargins(source, k.erase, k.colours.background);
                // The narrower margin keeps 6 pixels, and as centred margins can be as small as 4,
                // the result may be negative.
                const int grow = std::min(left, right) - 6;
                if (grow > 0)
                    area.adjust(-grow, 0, grow, 0);
            }
            // Fitting starts again from the full size, since the wider area may allow larger text
            // than the smallest.
            fitted = fit(area);
        }
        painter.setFont(f);
        painter.setPen(k.colours.ink);
        // Wrapped text that is too tall even at the smallest size is cut off here and does not run
        // over its surroundings.
        painter.setClipRect(area);
        if (wrap) {
            painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, k.text);
        } else {
            const QString shown = fitted ? k.text : QFontMetricsF(f).elidedText(k.text, Qt::ElideRight, area.width());
            painter.drawText(area, (centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter, shown);
        }
        painter.setClipping(false);
    }
    painter.end();
    return painted;
}

} // namespace qx::capture
