#include "capture/ocr/rule_removal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx::capture::ocr {

namespace {

// A box counts as upright when its top and bottom edges tilt by less than this
// share of its height.
constexpr double mostTilt = 0.2;
// Pieces narrower than this share of the box's height are not cut off it: the
// box merely reaches over the rule.
constexpr double leastPiece = 0.45;
// A pixel line of a rule's band is the rule's where this share of it along the
// cell differs from the cell's background.
constexpr double ruleFill = 0.8;
constexpr int leastColourStep = 12;

bool differs(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))})
        > leastColourStep;
}

QPointF along(QPointF from, QPointF to, double x)
{
    const double dx = to.x() - from.x();
    const double t = dx == 0 ? 0 : (x - from.x()) / dx;
    return from + (to - from) * t;
}

// The colour a cell is filled with: the most common one inside its rules.
QRgb backgroundOf(const QImage& picture, const QRect& inner)
{
    std::vector<QRgb> samples;
    const QRect inside = inner.intersected(picture.rect());
    if (inside.isEmpty())
        return qRgb(255, 255, 255);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            samples.push_back(picture.pixel(x, y));
    }
    std::sort(samples.begin(), samples.end());
    QRgb best = samples.front();
    size_t bestCount = 0;
    for (size_t i = 0; i < samples.size();) {
        size_t j = i;
        while (j < samples.size() && samples[j] == samples[i])
            ++j;
        if (j - i > bestCount) {
            bestCount = j - i;
            best = samples[i];
        }
        i = j;
    }
    return best;
}

} // namespace

double ruleReach(double lineHeight)
{
    return std::max(2.0, 0.15 * lineHeight);
}

QList<Box> cutAtRules(const QList<Box>& boxes, const Grid& grid)
{
    QList<Box> out;
    for (const Box& box : boxes) {
        const double left = std::min(box[0].x(), box[3].x());
        const double right = std::max(box[1].x(), box[2].x());
        const double top = std::min(box[0].y(), box[1].y());
        const double bottom = std::max(box[2].y(), box[3].y());
        const double height = bottom - top;
        const bool upright = std::abs(box[0].y() - box[1].y()) < mostTilt * height
            && std::abs(box[3].y() - box[2].y()) < mostTilt * height;
        std::vector<double> cuts;
        if (upright) {
            for (const GridCell& cell : grid.cells) {
                const double shared = std::min(bottom, cell.rect.bottom()) - std::max(top, cell.rect.top());
                if (shared < 0.5 * height)
                    continue;
                for (const double x : {cell.rect.left(), cell.rect.right()}) {
                    if (x - leastPiece * height > left && x + leastPiece * height < right)
                        cuts.push_back(x);
                }
            }
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(
            std::unique(cuts.begin(), cuts.end(), [](double a, double b) { return b - a < leastPiece; }), cuts.end());
        cuts.push_back(right);
        double from = left;
        for (const double to : cuts) {
            out.append({along(box[0], box[1], from), along(box[0], box[1], to), along(box[3], box[2], to),
                along(box[3], box[2], from)});
            from = to;
        }
    }
    return out;
}

QImage withoutRules(const QImage& picture, const Grid& grid, double reach)
{
    QImage out = picture;
    const QImage& source = picture;
    const QRect bounds = source.rect();
    const int r = int(std::ceil(reach));
    // Paints the pixel lines of the band that the rule fills along the cell:
    // lines unlike both the cell and what lies beyond the band, away from it.
    auto paintBand = [&](int middle, int from, int to, bool horizontal, int away, QRgb colour) {
        auto point = [&](int line, int k) { return horizontal ? QPoint(k, line) : QPoint(line, k); };
        const int beyond = middle + away * (r + 2);
        for (int line = middle - r; line <= middle + r; ++line) {
            int filled = 0;
            for (int k = from; k <= to; ++k) {
                const QPoint at = point(line, k);
                if (!bounds.contains(at) || !differs(source.pixel(at), colour))
                    continue;
                const QPoint other = point(beyond, k);
                if (!bounds.contains(other) || differs(source.pixel(at), source.pixel(other)))
                    ++filled;
            }
            if (filled < ruleFill * (to - from + 1))
                continue;
            for (int k = from - r; k <= to + r; ++k) {
                const QPoint at = point(line, k);
                if (bounds.contains(at))
                    out.setPixel(at, colour);
            }
        }
    };
    for (const GridCell& cell : grid.cells) {
        const QRect rect = cell.rect.toRect();
        const QRgb colour = backgroundOf(source, rect.adjusted(r + 1, r + 1, -r - 1, -r - 1));
        paintBand(rect.top(), rect.left(), rect.right(), true, -1, colour);
        paintBand(rect.bottom(), rect.left(), rect.right(), true, 1, colour);
        paintBand(rect.left(), rect.top(), rect.bottom(), false, -1, colour);
        paintBand(rect.right(), rect.top(), rect.bottom(), false, 1, colour);
    }
    return out;
}

} // namespace qx::capture::ocr
