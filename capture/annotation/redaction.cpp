/*
 * Builds the patches that hide redacted areas and paints the dimming around spotlights. buildPatch
 * cuts an item down to the part to draw, takes away what the redactions above it cover, and fills
 * the rest with a plain colour or with colours a Sampler gathers from unmasked base pixels.
 * buildMask marks redacted pixels in the form the Sampler reads, so that one redaction need not
 * sample what another hides. Grids and noise are keyed to the item's own rectangle and seed, so
 * drawing another part does not shift them. paintSpotlightLayer stands apart and works from the
 * document's items and their recipes.
 */
#include "capture/annotation/redaction.h"

#include "capture/annotation/item_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace qx::capture::annot {

namespace {

// Channels stay in floating point through all sums and blends; rounding happens once, in opaque().
struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb operator*(const Rgb& c, double k)
{
    return {c.r * k, c.g * k, c.b * k};
}
Rgb operator+(const Rgb& a, const Rgb& b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator-(const Rgb& a, const Rgb& b)
{
    return {a.r - b.r, a.g - b.g, a.b - b.b};
}

// std::lround for the values of a patch (far inside the range of int),
// without the library call: the fraction left by truncation is exact.
inline int roundHalfAway(double v)
{
    const int whole = int(v);
    const double fraction = v - whole;
    // Each comparison counts as 0 or 1. For 2.5 the fraction is 0.5 and the result 3; for -2.5
    // truncation gives -2, the fraction is -0.5 and the result -3.
    return whole + (fraction >= 0.5) - (fraction <= -0.5);
}

// One noise value goes on all three channels, so it shifts brightness rather than tint. It is
// added after rounding and then clamped: a channel of 254 with noise 8 ends at 255.
inline QRgb opaque(const Rgb& c, int noise)
{
    const auto channel = [noise](double v) { return std::clamp(roundHalfAway(v) + noise, 0, 255); };
    return qRgb(channel(c.r), channel(c.g), channel(c.b));
}

// `at` is the coordinate along the scanned axis, x for a row and y for a column; the caller
// already knows the other one.
struct Found {
    int at = 0;
    Rgb sample;
};

// The state of one patch build.
class Sampler {
public:
    // Nodes are asked for within `nodes` (part of the item's rectangle); the
    // side caches cover its rows and columns.
    Sampler(const QImage& base, const QRect& clip, const QImage& maskImage, const Item& item, const QRect& nodes)
        : inner(itemRect(item))
        , brush(item.isBrushRedaction())
        , reach(std::clamp(item.style.width, 16, 64))
        , half(item.style.redact == RedactMode::Smooth ? 0 : std::clamp(std::max(1, item.style.cell) / 2, 3, 12))
        , maskOrigin(clip.topLeft())
    {
        // colourAt() reads the pixels as raw QRgb values, so a base in another format is converted
        // first.
        const QImage::Format f = base.format();
        source = (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied)
            ? base
            : base.convertToFormat(QImage::Format_RGB32);
        // Limiting the clip to the image keeps the unchecked reads in colourAt() inside the pixel
        // data.
        outer = clip.intersected(source.rect());
        sourceBits = source.constBits();
        sourceStride = source.bytesPerLine();
        const QImage::Format mf = maskImage.format();
        // masked() reads one byte per pixel, which these two formats provide; anything else is
        // converted to that layout.
        mask = (maskImage.isNull() || mf == QImage::Format_Grayscale8 || mf == QImage::Format_Alpha8)
            ? maskImage
            : maskImage.convertToFormat(QImage::Format_Grayscale8);
        maskBits = mask.isNull() ? nullptr : mask.constBits();
        maskStride = mask.bytesPerLine();
        maskSize = mask.size();
        // The caches are indexed from the top and left of this range. When the nodes miss the item
        // it is empty, and sidesAt() then searches each time without storing.
        cached = nodes.intersected(inner);
        rowSides.resize(cached.height());
        columnSides.resize(cached.width());
    }

    // Weighs up to four samples by the inverse of their distance. With one 2 pixels to the left
    // and one 6 to the right, the weights are 1/2 and 1/6, so the left gives three quarters of the
    // colour. A brush looks outwards from the pixel itself, at most `reach` away, while a
    // rectangle uses the samples beyond its edges. With no sample at all the mean colour stands
    // in.
    Rgb nodeColour(int x, int y)
    {
        double weights = 0;
        Rgb sum;
        const auto take = [&](const std::optional<Found>& f, int from) {
            if (!f)
                return;
            const double d = std::abs(f->at - from);
            if (d <= 0)
                return;
            sum = sum + f->sample * (1 / d);
            weights += 1 / d;
        };
        if (brush) {
            take(sampledRow(y, x - 1, -1, reach), x);
            take(sampledRow(y, x + 1, 1, reach), x);
            take(sampledColumn(x, y - 1, -1, reach), y);
            take(sampledColumn(x, y + 1, 1, reach), y);
        } else {
            const Sides row = sidesAt(y, true);
            const Sides column = sidesAt(x, false);
            take(row.first, x);
            take(row.second, x);
            take(column.first, y);
            take(column.second, y);
        }
        return weights > 0 ? sum * (1 / weights) : meanColour();
    }

    // nodeColour of a brush at every pixel of `area` that `covered` takes,
    // handed to `put`: the nearest usable pixel each way is found by sweeps
    // along the rows and down the columns, so a pixel costs the same however
    // far the brush reaches around it.
    template <typename Covered, typename Put> void brushColours(const QRect& area, Covered covered, Put put)
    {
        // The lowest int serves as the mark for no pixel found, as it cannot be mistaken for a
        // picture coordinate.
        constexpr int none = std::numeric_limits<int>::min();
        const int width = area.width();
        // Per column: the last usable row above the current one, and the
        // first usable row found below it with the next row to look at.
        QList<int> above(width, none), below(width, none), next(width, area.top() + 1);
        // Rows up to `reach` above the area are looked at first, so its top row already knows its
        // upper neighbours. Later rows overwrite earlier ones, which leaves the nearest.
        for (int i = 0; i < width; ++i)
            for (int y = area.top() - reach; y < area.top(); ++y)
                if (usable(area.left() + i, y))
                    above[i] = y;
        // Per row: the last usable column at or before x (from reach before
        // the area) and the first one after.
        QList<int> left(width + reach, none), right(width, none);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            int last = none;
            // Entry k stands for column area.left() - reach + k. With the area starting at 100 and
            // a reach of 16, entry 15 is column 99, the one read below for the area's first pixel;
            // reading one entry back keeps a pixel from being its own neighbour.
            for (int k = 0; k < width + reach; ++k) {
                if (usable(area.left() - reach + k, y))
                    last = area.left() - reach + k;
                left[k] = last;
            }
            int first = none;
            // Going leftwards, the slot of column x - 1 receives the nearest usable column from x
            // on, so it is strictly to the right of the pixel that uses it.
            for (int x = area.right() + reach; x > area.left(); --x) {
                if (usable(x, y))
                    first = x;
                if (x - 1 <= area.right())
                    right[x - 1 - area.left()] = first;
            }
            for (int i = 0; i < width; ++i) {
                const int x = area.left() + i;
                // A row found earlier stops being below once the sweep reaches it. next[i] only
                // moves forward and stands just past the rows already looked at, so each column
                // tests a row at most once in this search.
                if (below[i] != none && below[i] <= y)
                    below[i] = none;
                for (; below[i] == none && next[i] <= y + reach; ++next[i])
                    if (usable(x, next[i]))
                        below[i] = next[i];
                if (covered(x, y)) {
                    double weights = 0;
                    Rgb sum;
                    // In nodeColour's order: left, right, above, below.
                    const auto take = [&](int at, bool near, int from, bool alongRow, int step) {
                        if (at == none || !near)
                            return;
                        const double d = std::abs(at - from);
                        const Rgb sample = alongRow ? sampleAt(at, y, step, 0) : sampleAt(x, at, 0, step);
                        sum = sum + sample * (1 / d);
                        weights += 1 / d;
                    };
                    const int l = left[i + reach - 1], r = right[i];
                    take(l, l >= x - reach, x, true, -1);
                    take(r, r <= x + reach, x, true, 1);
                    take(above[i], above[i] >= y - reach, y, false, -1);
                    take(below[i], below[i] <= y + reach, y, false, 1);
                    put(x, y, weights > 0 ? sum * (1 / weights) : meanColour());
                }
                // Must come after the pixel has been coloured; otherwise a usable pixel would
                // count as its own upper neighbour at distance zero.
                if (usable(x, y))
                    above[i] = y;
            }
        }
    }

    const QRect inner;
    const bool brush;

private:
    struct Sides {
        bool searched = false;
        std::optional<Found> first, second;
    };

    // The samples beside the item on a row (or column) v, searched once for
    // each row and column of the node range.
    Sides sidesAt(int v, bool row)
    {
        // The scans start just outside the item, pulled back to the edge of `outer` when the
        // item's side lies beyond it, because scan() finds nothing from a start outside its range.
        // The limit of -1 lets them run to the far edge.
        const auto search = [&] {
            if (row)
                return Sides{true, sampledRow(v, std::min(outer.right(), inner.left() - 1), -1, -1),
                    sampledRow(v, std::max(outer.left(), inner.right() + 1), 1, -1)};
            return Sides{true, sampledColumn(v, std::min(outer.bottom(), inner.top() - 1), -1, -1),
                sampledColumn(v, std::max(outer.top(), inner.bottom() + 1), 1, -1)};
        };
        const int low = row ? cached.top() : cached.left();
        const int high = row ? cached.bottom() : cached.right();
        // Positions outside the cached range are searched afresh, which also keeps the index below
        // valid.
        if (v < low || v > high)
            return search();
        // Held by reference so that the result of the search is stored in the cache; `searched`
        // tells a side with no sample from one not yet looked for.
        Sides& sides = (row ? rowSides : columnSides)[v - low];
        if (!sides.searched)
            sides = search();
        return sides;
    }

    // Asked for every pixel a scan or sweep passes, so read from the mask's
    // bits without a call into the image.
    bool masked(int x, int y) const
    {
        if (!maskBits)
            return false;
        const int mx = x - maskOrigin.x(), my = y - maskOrigin.y();
        // Pixels beyond the mask count as unmasked.
        if (mx < 0 || my < 0 || mx >= maskSize.width() || my >= maskSize.height())
            return false;
        return maskBits[qsizetype(my) * maskStride + mx] != 0;
    }

    // The mask's row y, indexed by x - maskOrigin.x(), for a mask that spans
    // the columns of `outer`; null where no pixel of the row is masked.
    const uchar* maskRow(int y) const
    {
        const int my = y - maskOrigin.y();
        if (!maskBits || my < 0 || my >= maskSize.height())
            return nullptr;
        return maskBits + qsizetype(my) * maskStride;
    }

    // When this holds, meanColour() can index a mask row for each column of `outer` without bounds
    // checks. Without a mask it is false for a non-empty `outer`, and masked() answers instead.
    bool maskSpansOuter() const
    {
        return maskOrigin.x() <= outer.left() && outer.right() < maskOrigin.x() + maskSize.width();
    }

    static bool within(const QRect& r, int x, int y)
    {
        return x >= r.left() && x <= r.right() && y >= r.top() && y <= r.bottom();
    }

    // A rectangular item shuts out its whole rectangle. A brush is shut out only through the mask,
    // so the gaps between its strokes inside its rectangle can still lend colour.
    bool usable(int x, int y) const { return within(outer, x, y) && (brush || !within(inner, x, y)) && !masked(x, y); }

    Rgb colourAt(int x, int y) const
    {
        // No bounds are checked here: x and y must lie in `outer`, which usable() ensures for the
        // callers that sample.
        const QRgb p = reinterpret_cast<const QRgb*>(sourceBits + qsizetype(y) * sourceStride)[x];
        return {double(qRed(p)), double(qGreen(p)), double(qBlue(p))};
    }

    // The first usable pixel of a row (or column) scan; limit -1 for none.
    std::optional<int> scan(int fixed, int start, int step, int limit, bool alongRow) const
    {
        const int low = alongRow ? outer.left() : outer.top();
        const int high = alongRow ? outer.right() : outer.bottom();
        const int fixedLow = alongRow ? outer.top() : outer.left();
        const int fixedHigh = alongRow ? outer.bottom() : outer.right();
        if (fixed < fixedLow || fixed > fixedHigh)
            return std::nullopt;
        // Counts pixels looked at, usable or not. A limit of 16 going left from x - 1 covers x - 1
        // to x - 16 and then gives up.
        int looked = 0;
        for (int v = start; v >= low && v <= high && (limit < 0 || looked < limit); v += step, ++looked) {
            if (alongRow ? usable(v, fixed) : usable(fixed, v))
                return v;
        }
        return std::nullopt;
    }

    // Averages a strip three pixels deep along the scan direction and 2 * half + 1 wide across it,
    // skipping unusable pixels. A cell of 10 gives a half of 5, so up to 33 pixels; this keeps a
    // single odd pixel from setting the colour. In smooth mode half is 0 and the found pixel is
    // taken alone.
    Rgb sampleAt(int x, int y, int dx, int dy) const
    {
        if (half <= 0)
            return colourAt(x, y);
        Rgb sum;
        int count = 0;
        for (int k = 0; k < 3; ++k) {
            const int cx = x + k * dx, cy = y + k * dy;
            for (int t = -half; t <= half; ++t) {
                const int px = cx + (dx == 0 ? t : 0), py = cy + (dy == 0 ? t : 0);
                if (usable(px, py)) {
                    sum = sum + colourAt(px, py);
                    ++count;
                }
            }
        }
        return count > 0 ? sum * (1.0 / count) : colourAt(x, y);
    }

    std::optional<Found> sampledRow(int y, int start, int step, int limit) const
    {
        const auto x = scan(y, start, step, limit, true);
        if (!x)
            return std::nullopt;
        return Found{*x, sampleAt(*x, y, step, 0)};
    }

    std::optional<Found> sampledColumn(int x, int start, int step, int limit) const
    {
        const auto y = scan(x, start, step, limit, false);
        if (!y)
            return std::nullopt;
        return Found{*y, sampleAt(x, *y, 0, step)};
    }

    // The mean of every usable pixel, summed row by row from the left.
    Rgb meanColour()
    {
        // The mean takes a pass over all of `outer`, so it is worked out only when first needed
        // and kept for the life of the sampler.
        if (mean)
            return *mean;
        Rgb sum;
        std::uint64_t count = 0;
        const bool spans = maskSpansOuter();
        const auto add = [&](int y, int from, int to) {
            const uchar* maskLine = spans ? maskRow(y) : nullptr;
            for (int x = from; x <= to; ++x) {
                if (maskLine) {
                    // Masked runs are skipped at once.
                    const uchar* at = maskLine + (x - maskOrigin.x());
                    // Looks for the next zero byte, which is an unmasked pixel. For the bytes 255,
                    // 255, 255, 0 the offset is 3, so x moves on by three and that pixel is
                    // counted; no zero up to `to` means the rest of the run is masked.
                    const void* open = at[0] ? std::memchr(at, 0, size_t(to - x + 1)) : at;
                    if (!open)
                        return;
                    x += int(static_cast<const uchar*>(open) - at);
                } else if (!spans && masked(x, y)) {
                    continue;
                }
                sum = sum + colourAt(x, y);
                ++count;
            }
        };
        for (int y = outer.top(); y <= outer.bottom(); ++y) {
            // Rows that cross a rectangular item are summed in two pieces, left and right of it.
            // For a piece outside `outer` the end falls before the start and nothing is added.
            if (brush || y < inner.top() || y > inner.bottom()) {
                add(y, outer.left(), outer.right());
                continue;
            }
            add(y, outer.left(), std::min(outer.right(), inner.left() - 1));
            add(y, std::max(outer.left(), inner.right() + 1), outer.right());
        }
        // Mid grey is used when not one pixel is usable, which also avoids a division by zero.
        mean = count > 0 ? sum * (1.0 / double(count)) : Rgb{128, 128, 128};
        return *mean;
    }

    // How far a brush pixel looks each way, following the brush width but kept between 16 and 64
    // pixels.
    int reach;
    int half;
    // Kept as a member because sourceBits points into its data; `mask` does the same for maskBits.
    QImage source;
    QRect outer;
    const uchar* sourceBits = nullptr;
    qsizetype sourceStride = 0;
    QImage mask;
    const uchar* maskBits = nullptr;
    qsizetype maskStride = 0;
    QSize maskSize;
    QPoint maskOrigin;
    QRect cached;
    QList<Sides> rowSides;
    QList<Sides> columnSides;
    std::optional<Rgb> mean;
};

// The item's fill over `area` (part of the item's rectangle): `f` holds
// area's pixels and `m`, when not null, is the brush mask over area.
struct FillTarget {
    QImage& f;
    const QImage& m;
    QRect area;

    // Takes picture coordinates, which must lie in `area`; without a mask the whole area counts as
    // covered.
    bool covered(int x, int y) const { return m.isNull() || m.constScanLine(y - area.y())[x - area.x()] != 0; }
    QRgb* line(int y) { return reinterpret_cast<QRgb*>(f.scanLine(y - area.top())); }
};

// Grid stops from `from` every `step` while below `to`, then `to`, found
// by arithmetic: the cell of v is the last stop below v (the first stop for
// v at or before it) and the stop after that.
struct Stops {
    // `regular` is the length divided by the step, rounded up. From 10 to 20 by 4 it is 3, giving
    // stops 10, 14, 18 and the closing 20 at index 3. When from equals to it is 0 and one stop
    // remains. The 64-bit sum keeps the rounding from overflowing.
    int from, to, step, regular;

    Stops(int from, int to, int step)
        : from(from)
        , to(to)
        , step(step)
        , regular(from < to ? int((std::int64_t(to) - from + step - 1) / step) : 0)
    {
    }
    int last() const { return regular; }
    int at(int index) const { return index < regular ? from + index * step : to; }
    // The -1 puts a value lying on a stop into the cell before it: with stops 10, 14, 18, 20, the
    // value 14 is in cell 0 and 15 in cell 1. The cap keeps `to` and later values in the last
    // cell.
    int cellOf(int v) const { return regular == 0 || v <= from ? 0 : std::min((v - from - 1) / step, regular - 1); }
};

// Samples colours at the nodes of a coarse grid and blends the four around each pixel. The grid
// step is half a cell but at least 4, so a cell of 20 gives nodes 10 pixels apart and a cell of 6
// gives 4.
void blurFill(FillTarget& t, Sampler& sampler, int cell, std::uint64_t seed)
{
    const QRect inner = sampler.inner;
    const QRect area = t.area;
    const int step = std::max(4, cell / 2);
    const Stops cs(inner.left(), inner.right(), step);
    const Stops rs(inner.top(), inner.bottom(), step);
    // Only the nodes around the area are sampled.
    const int j0 = cs.cellOf(area.left()), j1 = std::min(cs.cellOf(area.right()) + 1, cs.last());
    const int i0 = rs.cellOf(area.top()), i1 = std::min(rs.cellOf(area.bottom()) + 1, rs.last());
    const qsizetype columns = j1 - j0 + 1;
    // Stored row by row and indexed from (i0, j0), so the later lookups subtract those first
    // indices.
    QList<Rgb> nodes(columns * (i1 - i0 + 1));
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j)
            nodes[(i - i0) * columns + (j - j0)] = sampler.nodeColour(cs.at(j), rs.at(i));
    const auto blend = [](const Stops& s, int v, int& j, int& next) {
        j = s.cellOf(v);
        next = std::min(j + 1, s.last());
        // With a single stop both ends are the same node; the weight is then 0, as the division
        // would be by zero.
        return next == j ? 0.0 : double(v - s.at(j)) / (s.at(next) - s.at(j));
    };
    // The nodes' columns and the weight between them, the same on every row.
    struct Column {
        qsizetype left, right;
        double u;
    };
    std::vector<Column> across(size_t(area.width()));
    for (int x = area.left(); x <= area.right(); ++x) {
        int j = 0, j2 = 0;
        const double u = blend(cs, x, j, j2);
        across[size_t(x - area.left())] = {j - j0, j2 - j0, u};
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        int i = 0, i2 = 0;
        const double v = blend(rs, y, i, i2);
        const Rgb* upper = nodes.constData() + (i - i0) * columns;
        const Rgb* lower = nodes.constData() + (i2 - i0) * columns;
        const uchar* cover = t.m.isNull() ? nullptr : t.m.constScanLine(y - area.top());
        const std::uint64_t row = std::uint64_t(y - inner.top());
        QRgb* line = t.line(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            const int at = x - area.left();
            if (cover && !cover[at])
                continue;
            const Column& c = across[size_t(at)];
            const Rgb top = upper[c.left] + (upper[c.right] - upper[c.left]) * c.u;
            const Rgb bottom = lower[c.left] + (lower[c.right] - lower[c.left]) * c.u;
            // The key is the pixel's place within the item, x in the upper half and y in the
            // lower, so the noise at a pixel is the same whichever part is being drawn.
            const std::uint64_t key = (std::uint64_t(x - inner.left()) << 32) | row;
            const std::uint64_t z = splitMix(splitMix(key) ^ seed ^ 0x5851F42D4C957F2DULL);
            // The remainder less 4 gives a noise between -4 and 4 for each pixel.
            line[at] = opaque(top + (bottom - top) * v, int(z % 9) - 4);
        }
    }
}

void mosaicFill(FillTarget& t, Sampler& sampler, int cell, std::uint64_t seed)
{
    const QRect inner = sampler.inner;
    const QRect area = t.area;
    // Cells are counted from the item's corner, not the area's, so the grid stays put. With the
    // item at 100, the area at 137 and a cell of 16, c0 is 2 and the first cell starts at 132,
    // partly outside the area. The division relies on the area lying inside the item.
    const int r0 = (area.top() - inner.top()) / cell, c0 = (area.left() - inner.left()) / cell;
    for (int r = r0, top = inner.top() + r0 * cell; top <= area.bottom(); ++r, top += cell) {
        const int bottom = std::min(top + cell - 1, inner.bottom());
        for (int c = c0, left = inner.left() + c0 * cell; left <= area.right(); ++c, left += cell) {
            const int right = std::min(left + cell - 1, inner.right());
            // Pixels of the cell outside the area are not drawn, so only the
            // area's part decides whether the stroke touches it.
            const QRect shown = QRect(QPoint(left, top), QPoint(right, bottom)).intersected(area);
            bool any = t.m.isNull();
            for (int y = shown.top(); !any && y <= shown.bottom(); ++y)
                for (int x = shown.left(); !any && x <= shown.right(); ++x)
                    any = t.covered(x, y);
            if (!any)
                continue;
            // Sampled at the centre of the full cell rather than of its shown part, so the colour
            // does not depend on the area. A cell from 132 to 147 is sampled at 140.
            const Rgb colour = sampler.nodeColour(left + (right - left + 1) / 2, top + (bottom - top + 1) / 2);
            const std::uint64_t key = (std::uint64_t(c) << 32) | std::uint64_t(r);
            // One noise value from -16 to 16 serves the whole cell, which keeps it flat.
            const QRgb pixel = opaque(colour, int(splitMix(splitMix(key) ^ seed) % 33) - 16);
            for (int y = shown.top(); y <= shown.bottom(); ++y) {
                QRgb* line = t.line(y);
                // The shown part is filled whole even where the brush covers only some of it;
                // buildPatch applies the mask afterwards.
                std::fill(line + (shown.left() - area.left()), line + (shown.right() - area.left() + 1), pixel);
            }
        }
    }
}

void smoothFill(FillTarget& t, Sampler& sampler)
{
    const QRect area = t.area;
    // A brush has different neighbours at every pixel, so its colours come from the shared sweeps.
    // A rectangle can call nodeColour() for each pixel cheaply, because the samples beside a row
    // or column are cached.
    if (sampler.brush) {
        sampler.brushColours(
            area, [&t](int x, int y) { return t.covered(x, y); },
            [&t, &area](int x, int y, const Rgb& colour) { t.line(y)[x - area.left()] = opaque(colour, 0); });
        return;
    }
    for (int y = area.top(); y <= area.bottom(); ++y) {
        QRgb* line = t.line(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            if (t.covered(x, y))
                line[x - area.left()] = opaque(sampler.nodeColour(x, y), 0);
        }
    }
}

// The rectangle holding the pixels `cover` (placed at `origin`) takes;
// nothing when it takes none.
std::optional<QRect> coverBounds(const QImage& cover, const QPoint& origin)
{
    // `left` starts past the last column so that the first covered row always lowers it, and a
    // `top` still at -1 in the end means nothing was covered.
    int top = -1, bottom = -1, left = cover.width(), right = -1;
    for (int y = 0; y < cover.height(); ++y) {
        const uchar* line = cover.constScanLine(y);
        const uchar* end = line + cover.width();
        const uchar* first = std::find_if(line, end, [](uchar v) { return v != 0; });
        if (first == end)
            continue;
        const uchar* last = end - 1;
        // Needs no bounds check, since a non-zero byte was already found in this row.
        while (*last == 0)
            --last;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, int(first - line));
        right = std::max(right, int(last - line));
    }
    if (top < 0)
        return std::nullopt;
    return QRect(QPoint(left, top), QPoint(right, bottom)).translated(origin);
}

// Clears from `own` (the item's cover over `part`; null for all of it, then
// made) what the redactions in `above` cover, the latest first, stopping
// once nothing is left; the rectangle holding what is left, if anything is.
std::optional<QRect> uncovered(QImage& own, const QRect& part, const QList<Item>& above)
{
    bool cut = false;
    for (qsizetype k = above.size() - 1; k >= 0; --k) {
        const Item& item = above[k];
        const QRect b = itemRect(item).intersected(part);
        if (b.isEmpty())
            continue;
        // A rectangle over the whole part hides everything, so no cover needs to be made or
        // scanned.
        if (!item.isBrushRedaction() && b == part)
            return std::nullopt;
        if (own.isNull()) {
            // Made only when something above overlaps, and filled with 255 because an item without
            // a mask covers all of its part.
            own = QImage(part.size(), QImage::Format_Grayscale8);
            if (own.isNull())
                return part;
            own.fill(255);
        }
        // The mask is asked for the overlap alone, so its first row and column are those of `b`,
        // while `own` is indexed from `part`.
        const QImage brush = item.isBrushRedaction() ? brushMask(item, b) : QImage();
        for (int y = b.top(); y <= b.bottom(); ++y) {
            uchar* line = own.scanLine(y - part.top()) + (b.left() - part.left());
            if (brush.isNull()) {
                std::memset(line, 0, b.width());
                continue;
            }
            const uchar* from = brush.constScanLine(y - b.top());
            for (int x = 0; x < b.width(); ++x) {
                if (from[x])
                    line[x] = 0;
            }
        }
        cut = true;
        const auto anyLeft = [&own] {
            for (int y = 0; y < own.height(); ++y) {
                const uchar* line = own.constScanLine(y);
                if (std::any_of(line, line + own.width(), [](uchar v) { return v != 0; }))
                    return true;
            }
            return false;
        };
        if (!anyLeft())
            return std::nullopt;
    }
    // With no overlap the cover was left as it came and the whole part is still shown.
    return cut ? coverBounds(own, part.topLeft()) : part;
}

} // namespace

// Makes an image of the clip's size, 255 where at least one redaction covers the pixel and 0
// elsewhere. Items only ever add to it, so overlaps and their order do not matter. An empty clip
// gives a null image.
QImage buildMask(const QList<Item>& redactions, const QRect& clip)
{
    if (clip.isEmpty())
        return {};
    QImage mask(clip.size(), QImage::Format_Grayscale8);
    if (mask.isNull())
        return mask;
    mask.fill(0);
    for (const Item& item : redactions) {
        const QRect r = itemRect(item);
        const QRect b = r.intersected(clip);
        if (b.isEmpty())
            continue;
        const QImage brush = item.isBrushRedaction() ? brushMask(item, clip) : QImage();
        for (int y = b.top(); y <= b.bottom(); ++y) {
            uchar* line = mask.scanLine(y - clip.top());
            if (brush.isNull()) {
                std::memset(line + (b.left() - clip.left()), 255, b.width());
                continue;
            }
            // The brush mask begins at the corner of the item's overlap with the clip, so it is
            // indexed from `b` while the result is indexed from the clip.
            const uchar* from = brush.constScanLine(y - b.top());
            for (int x = b.left(); x <= b.right(); ++x) {
                if (from[x - b.left()])
                    line[x - clip.left()] = 255;
            }
        }
    }
    return mask;
}

QImage buildPatch(const QImage& base, const QRect& clip, const QImage& mask, const Item& item)
{
    return buildPatch(base, clip, mask, item, itemRect(item));
}

QImage buildPatch(const QImage& base, const QRect& clip, const QImage& mask, const Item& item, const QRect& area)
{
    return buildPatch(base, clip, mask, item, area, {});
}

// Returns a null image when the item misses the area or the redactions above hide all of it.
// Otherwise the picture position of the result travels in the image's offset, since the patch may
// be smaller than the area asked for.
QImage buildPatch(const QImage& base, const QRect& clip, const QImage& mask, const Item& item, const QRect& area,
    const QList<Item>& above)
{
    const QRect inner = itemRect(item);
    QRect part = inner.intersected(area);
    if (part.isEmpty())
        return {};
    QImage m = item.isBrushRedaction() ? brushMask(item, part) : QImage();
    if (!above.isEmpty()) {
        const std::optional<QRect> shown = uncovered(m, part, above);
        if (!shown)
            return {};
        // The mask and the part have to shrink together, as mask rows are looked up relative to
        // the part. The colours are then worked out only for what can still be seen.
        if (*shown != part) {
            m = m.copy(shown->translated(-part.topLeft()));
            part = *shown;
        }
    }
    QImage fill(part.size(), QImage::Format_RGB32);
    if (fill.isNull())
        return fill;
    fill.fill(Qt::black);
    const int cell = std::max(1, item.style.cell);
    if (item.style.redact == RedactMode::Solid) {
        // A plain colour needs no sampler, so neither the base nor the mask is read.
        fill.fill(QColor::fromRgb(item.style.color));
    } else {
        // Blur nodes and mosaic cell centres lie up to a grid step or a cell
        // beyond the part drawn.
        const int reach = std::max(cell, 4) + 1;
        Sampler sampler(base, clip, mask, item, part.adjusted(-reach, -reach, reach, reach));
        FillTarget target{fill, m, part};
        switch (item.style.redact) {
        case RedactMode::Blur:
            blurFill(target, sampler, cell, item.seed);
            break;
        case RedactMode::Mosaic:
            mosaicFill(target, sampler, cell, item.seed);
            break;
        default:
            smoothFill(target, sampler);
            break;
        }
    }
    // With no mask every pixel is opaque, and the fill is returned as it is without an alpha
    // channel.
    if (m.isNull()) {
        fill.setOffset(part.topLeft());
        return fill;
    }
    // Alpha is either full or zero here, so the colours need no scaling to be premultiplied;
    // uncovered pixels become 0 whatever the fill left there.
    QImage patch(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (patch.isNull())
        return patch;
    for (int y = 0; y < part.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(fill.constScanLine(y));
        const uchar* cover = m.constScanLine(y);
        QRgb* to = reinterpret_cast<QRgb*>(patch.scanLine(y));
        for (int x = 0; x < part.width(); ++x)
            to[x] = cover[x] ? (from[x] | 0xFF000000u) : 0;
    }
    patch.setOffset(part.topLeft());
    return patch;
}

// Dims the region except where spotlights lie. A first pass over the items settles colour, opacity
// and holes; the dimming is then painted as plain bands around the holes' common rectangle and as
// tiles inside it. Nothing is painted when no spotlight touches the area.
void paintSpotlightLayer(QPainter& painter, const Document& document, const QRect& clip, const QRect& region,
    std::optional<std::uint32_t> hidden, const QTransform& toTarget, const SpotlightRecipeProvider& recipeOf)
{
    const QRect canvas(QPoint(0, 0), document.canvas);
    const QRect area = clip.isEmpty() ? canvas : clip.intersected(canvas);
    const QRect r = region.intersected(area);
    bool on = false;
    QRgb colour = 0;
    int opacity = 60;
    QRect lit;
    QList<const Item*> spots;
    for (const Item& item : document.items) {
        if (item.kind != Kind::Spotlight || (hidden && item.id == *hidden))
            continue;
        const QRect b = itemRect(item);
        if (b.isEmpty() || !b.intersects(area))
            continue;
        // Set before the hole is checked: a spotlight that lies in the area but outside the region
        // still dims the region. The last such item in document order decides colour and opacity.
        on = true;
        colour = item.style.color;
        opacity = std::clamp(item.style.spotlightOpacity, 10, 100);
        const QRect hole = b.intersected(r);
        if (hole.isEmpty())
            continue;
        // A rectangular spotlight over the whole region leaves nothing to dim. Other shapes may
        // not fill their rectangle, so they go on to the tiles.
        if (item.style.spotlightShape == SpotlightShape::Rect && b.contains(r))
            return;
        spots.append(&item);
        lit |= hole;
    }
    if (!on || r.isEmpty())
        return;
    QColor dim = QColor::fromRgb(colour);
    // Turns percent into an alpha value: 60 becomes 153.
    dim.setAlpha(int(std::lround(opacity * 255 / 100.0)));
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setTransform(toTarget);
    if (lit.isEmpty()) {
        painter.fillRect(r, dim);
        painter.restore();
        return;
    }
    const auto band = [&](int left, int top, int right, int bottom) {
        if (right >= left && bottom >= top)
            painter.fillRect(QRect(QPoint(left, top), QPoint(right, bottom)), dim);
    };
    // The top and bottom bands take the full width and the side bands only the rows between, so
    // none overlap; a translucent colour painted twice would come out darker.
    band(r.left(), r.top(), r.right(), lit.top() - 1);
    band(r.left(), lit.bottom() + 1, r.right(), r.bottom());
    band(r.left(), lit.top(), lit.left() - 1, lit.bottom());
    band(lit.right() + 1, lit.top(), r.right(), lit.bottom());
    painter.setTransform(QTransform());
    // Working in tiles of at most 512 by 512 bounds each temporary image to 1 MiB, however large
    // the lit rectangle is.
    for (int top = lit.top(); top <= lit.bottom(); top += 512) {
        for (int left = lit.left(); left <= lit.right(); left += 512) {
            const QRect chunk = QRect(left, top, 512, 512).intersected(lit);
            QImage image(chunk.size(), QImage::Format_ARGB32_Premultiplied);
            if (image.isNull())
                continue;
            {
                QPainter p(&image);
                // The new image's pixels are not initialised, so the first fill has to replace
                // them instead of blending with them.
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.fillRect(image.rect(), dim);
                // From here drawing takes dimming away in proportion to the alpha of what is
                // drawn; the black itself never shows. Overlapping spotlights can only clear more,
                // never dim a pixel again.
                p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                for (const Item* spot : spots) {
                    const auto recipe = recipeOf(*spot);
                    if (!recipe || !recipe->bounds.intersects(chunk))
                        continue;
                    for (const RecipeOp& op : recipe->ops) {
                        if (op.kind == RecipeOp::Rects) {
                            // Both settings are made anew for each op, because the ops of all
                            // spotlights share this painter and a path drawn before may have left
                            // others.
                            p.setRenderHint(QPainter::Antialiasing, false);
                            p.setTransform(QTransform());
                            for (const QRect& rect : op.rects) {
                                if (rect.intersects(chunk))
                                    p.fillRect(rect.translated(-chunk.topLeft()), Qt::black);
                            }
                        } else if (op.kind == RecipeOp::Path && op.shape) {
                            fillShape(p, *op.shape, Qt::black, chunk);
                        }
                    }
                }
            }
            painter.drawImage(chunk.topLeft() - region.topLeft(), image);
        }
    }
    painter.restore();
}

} // namespace qx::capture::annot
