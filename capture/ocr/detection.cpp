#include "capture/ocr/detection.h"

#include "capture/ocr/content_map.h"
#include "capture/ocr/engine.h"
#include "capture/ocr/line_reading.h"
#include "capture/ocr/union_find.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace qx::capture::ocr {

namespace {

constexpr float maskThreshold = 0.3f;
constexpr float leastScore = 0.5f;
constexpr int mostBoxes = 1000;
// Bands of a strip overlap by this many rows; the rows each keeps meet
// halfway through. The two bands about such a boundary may find a line near
// it a little apart, or in pieces: the boxes each finds within half the
// overlap on its own side and a quarter on the other are settled together,
// so that every line is taken once, all its boxes from one band.
constexpr int bandOverlap = 160;
constexpr int ownSideRows = bandOverlap / 2;
constexpr int otherSideRows = bandOverlap / 4;
// What a band holds is detected with this many rows of the background about
// it: with fewer, the lines found at the ends of a terminal moved.
constexpr int cropMargin = 64;

double cross(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

double roundAway(double value)
{
    return std::round(value); // std::round rounds halves away from zero
}

int inputSide(int side)
{
    return std::max(detectorStep, detectorStep * int(std::lround(side / double(detectorStep))));
}

int stepsUp(int length)
{
    return (length + detectorStep - 1) / detectorStep * detectorStep;
}

// [from, to) of [0, size) grown by the margin and to at least `least`, in
// whole detector steps, about the same middle; {0, size} when that is all of it.
std::pair<int, int> cropSpan(int from, int to, int size, int least)
{
    const int low = std::max(0, from - cropMargin);
    const int high = std::min(size, to + cropMargin);
    const int length = stepsUp(std::max(high - low, least));
    if (length >= size)
        return {0, size};
    return {std::clamp(low - (length - (high - low)) / 2, 0, size - length), length};
}

} // namespace

Bounds boundsOf(const Box& box)
{
    Bounds b{box[0].x(), box[0].y(), box[0].x(), box[0].y()};
    for (const QPointF& p : box) {
        b.left = std::min(b.left, p.x());
        b.top = std::min(b.top, p.y());
        b.right = std::max(b.right, p.x());
        b.bottom = std::max(b.bottom, p.y());
    }
    return b;
}

bool tallBox(const Box& p)
{
    const auto distance = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
    const double w = std::floor(std::max(distance(p[0], p[1]), distance(p[3], p[2])));
    const double h = std::floor(std::max(distance(p[0], p[3]), distance(p[1], p[2])));
    return w * 1.5 <= h;
}

Box AxisRect::corners() const
{
    return {minU * u + minV * v, maxU * u + minV * v, maxU * u + maxV * v, minU * u + maxV * v};
}

std::optional<AxisRect> minAreaRect(std::vector<QPointF> points)
{
    std::sort(points.begin(), points.end(),
        [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    // Andrew's monotone chain; points without a strict turn leave the hull.
    std::vector<QPointF> hull;
    if (points.size() >= 3) {
        hull.resize(2 * points.size());
        size_t k = 0;
        for (const QPointF& p : points) {
            while (k >= 2 && cross(hull[k - 1] - hull[k - 2], p - hull[k - 2]) <= 0)
                --k;
            hull[k++] = p;
        }
        for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
            const QPointF& p = points[i];
            while (k >= lower && cross(hull[k - 1] - hull[k - 2], p - hull[k - 2]) <= 0)
                --k;
            hull[k++] = p;
        }
        hull.resize(k - 1);
    }
    if (hull.size() < 3)
        return std::nullopt;

    std::optional<AxisRect> best;
    double bestArea = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const QPointF edge = hull[(i + 1) % hull.size()] - hull[i];
        const double length = std::hypot(edge.x(), edge.y());
        if (length == 0)
            continue;
        AxisRect r;
        r.u = edge / length;
        r.v = QPointF(-r.u.y(), r.u.x());
        r.minU = r.minV = std::numeric_limits<double>::max();
        r.maxU = r.maxV = std::numeric_limits<double>::lowest();
        for (const QPointF& p : hull) {
            const double pu = QPointF::dotProduct(p, r.u);
            const double pv = QPointF::dotProduct(p, r.v);
            r.minU = std::min(r.minU, pu);
            r.maxU = std::max(r.maxU, pu);
            r.minV = std::min(r.minV, pv);
            r.maxV = std::max(r.maxV, pv);
        }
        const double area = (r.maxU - r.minU) * (r.maxV - r.minV);
        if (!best || area < bestArea) {
            best = r;
            bestArea = area;
        }
    }
    return best;
}

float boxScore(const float* map, int mapWidth, int mapHeight, const Box& p)
{
    double minX = p[0].x(), maxX = p[0].x(), minY = p[0].y(), maxY = p[0].y();
    for (const QPointF& q : p) {
        minX = std::min(minX, q.x());
        maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y());
        maxY = std::max(maxY, q.y());
    }
    const int x0 = std::clamp(int(std::floor(minX)), 0, mapWidth - 1);
    const int x1 = std::clamp(int(std::ceil(maxX)), 0, mapWidth - 1);
    const int y0 = std::clamp(int(std::floor(minY)), 0, mapHeight - 1);
    const int y1 = std::clamp(int(std::ceil(maxY)), 0, mapHeight - 1);
    std::array<double, 4> lengths;
    for (int i = 0; i < 4; ++i) {
        const QPointF edge = p[(i + 1) % 4] - p[i];
        lengths[i] = std::max(std::hypot(edge.x(), edge.y()), 1e-9);
    }
    const double sign = cross(p[1] - p[0], p[2] - p[0]) >= 0 ? 1.0 : -1.0;
    double sum = 0;
    long count = 0;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            bool inside = true;
            for (int i = 0; i < 4 && inside; ++i)
                inside = sign * cross(p[(i + 1) % 4] - p[i], QPointF(x, y) - p[i]) >= -0.5 * lengths[i];
            if (inside) {
                sum += map[size_t(y) * mapWidth + x];
                ++count;
            }
        }
    }
    return count ? float(sum / count) : 0.0f;
}

namespace {

// The components of the set pixels of `mask` (value `set`), 8-connected,
// each marked visited (`set` + 1) as it is found and handed to `each` until
// that returns false. Looked for from the pixels `starts`, or from every
// pixel in order without them.
template <typename Each>
void components(
    std::vector<uchar>& mask, int mapWidth, int mapHeight, const std::vector<int>* starts, uchar set, const Each& each)
{
    std::vector<int> stack;
    std::vector<int> region;
    const size_t count = starts ? starts->size() : mask.size();
    for (size_t k = 0; k < count; ++k) {
        const int start = starts ? (*starts)[k] : int(k);
        if (mask[start] != set)
            continue;
        region.clear();
        stack.assign(1, start);
        mask[start] = uchar(set + 1);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            region.push_back(at);
            const int x = at % mapWidth;
            const int y = at / mapWidth;
            for (int ny = std::max(0, y - 1); ny <= std::min(mapHeight - 1, y + 1); ++ny) {
                for (int nx = std::max(0, x - 1); nx <= std::min(mapWidth - 1, x + 1); ++nx) {
                    const int next = ny * mapWidth + nx;
                    if (mask[next] == set) {
                        mask[next] = uchar(set + 1);
                        stack.push_back(next);
                    }
                }
            }
        }
        if (!each(region))
            return;
    }
}

// Letter-spaced characters of rows set close (a terminal's wide characters)
// touch diagonally in the mask and make one component across rows, whose
// rectangle holds mostly background and scores low. Such a component of at
// least this many map pixels is taken apart where the map above a higher
// threshold parts it.
constexpr size_t leastSplitPixels = 200;
constexpr float splitThreshold = 0.6f;

} // namespace

QList<Box> boxesFromProbabilities(const float* map, int mapWidth, int mapHeight, int width, int height)
{
    // 0 clear, 1 set, 2 visited; a low-scoring component's own pixels 3 set, 4 visited.
    std::vector<uchar> mask(size_t(mapWidth) * mapHeight, 0);
    auto above = [&](int x, int y) { return x >= 0 && y >= 0 && map[size_t(y) * mapWidth + x] > maskThreshold; };
    for (int y = 0; y < mapHeight; ++y) {
        for (int x = 0; x < mapWidth; ++x) {
            if (above(x, y) || above(x - 1, y) || above(x, y - 1) || above(x - 1, y - 1))
                mask[size_t(y) * mapWidth + x] = 1;
        }
    }

    QList<Box> boxes;
    std::vector<int> rowLeft, rowRight;
    // The box of one component; false when its rectangle scores low.
    const auto addBox = [&](const std::vector<int>& region) {
        // The outline: the leftmost and rightmost pixel of every row.
        int top = mapHeight, bottom = -1;
        for (int at : region) {
            top = std::min(top, at / mapWidth);
            bottom = std::max(bottom, at / mapWidth);
        }
        rowLeft.assign(bottom - top + 1, mapWidth);
        rowRight.assign(bottom - top + 1, -1);
        for (int at : region) {
            const int r = at / mapWidth - top;
            rowLeft[r] = std::min(rowLeft[r], at % mapWidth);
            rowRight[r] = std::max(rowRight[r], at % mapWidth);
        }
        std::vector<QPointF> outline;
        for (int r = 0; r <= bottom - top; ++r) {
            if (rowRight[r] < 0)
                continue;
            outline.emplace_back(rowLeft[r], top + r);
            if (rowRight[r] != rowLeft[r])
                outline.emplace_back(rowRight[r], top + r);
        }
        std::optional<AxisRect> rect = minAreaRect(std::move(outline));
        if (!rect)
            return true;
        const double a = rect->maxU - rect->minU;
        const double b = rect->maxV - rect->minV;
        if (std::min(a, b) < 3)
            return true;
        if (boxScore(map, mapWidth, mapHeight, rect->corners()) < leastScore)
            return false;
        const double d = a * b * 1.6 / (2 * (a + b));
        rect->minU -= d;
        rect->maxU += d;
        rect->minV -= d;
        rect->maxV += d;
        if (std::min(a + 2 * d, b + 2 * d) < 5)
            return true;

        Box grown = rect->corners();
        for (QPointF& q : grown) {
            q.setX(std::clamp(roundAway(q.x() / mapWidth * width), 0.0, double(width)));
            q.setY(std::clamp(roundAway(q.y() / mapHeight * height), 0.0, double(height)));
        }
        std::stable_sort(grown.begin(), grown.end(), [](QPointF l, QPointF r) { return l.x() < r.x(); });
        const bool firstOnTop = grown[0].y() <= grown[1].y();
        const bool thirdOnTop = grown[2].y() <= grown[3].y();
        Box box{firstOnTop ? grown[0] : grown[1], thirdOnTop ? grown[2] : grown[3], thirdOnTop ? grown[3] : grown[2],
            firstOnTop ? grown[1] : grown[0]};
        for (QPointF& q : box) {
            q.setX(std::trunc(std::clamp(q.x(), 0.0, double(width - 1))));
            q.setY(std::trunc(std::clamp(q.y(), 0.0, double(height - 1))));
        }
        const QPointF across = box[1] - box[0];
        const QPointF down = box[3] - box[0];
        if (std::trunc(std::hypot(across.x(), across.y())) > 3 && std::trunc(std::hypot(down.x(), down.y())) > 3)
            boxes.append(box);
        return true;
    };

    std::vector<int> parts;
    components(mask, mapWidth, mapHeight, nullptr, 1, [&](const std::vector<int>& region) {
        if (!addBox(region) && region.size() >= leastSplitPixels) {
            // The component's pixels above the higher threshold, without the mask's widening.
            parts.clear();
            for (int at : region) {
                if (map[at] > splitThreshold) {
                    mask[at] = 3;
                    parts.push_back(at);
                }
            }
            components(mask, mapWidth, mapHeight, &parts, 3, [&](const std::vector<int>& part) {
                if (part.size() != parts.size())
                    addBox(part);
                return boxes.size() < mostBoxes;
            });
        }
        return boxes.size() < mostBoxes;
    });
    return boxes;
}

DetectorInput detectorInput(const QImage& picture)
{
    DetectorInput input;
    input.width = inputSide(picture.width());
    input.height = inputSide(picture.height());
    input.tensor.resize(size_t(3) * input.width * input.height);
    fillLineTensor(fitPicture(picture, input.width, input.height), input.tensor.data(), input.width);
    return input;
}

DetectionMap runDetector(Engine& engine, DetectorInput& given)
{
    OrtPtr<OrtValue> input = floatTensor(engine.memoryInfo.get(), given.tensor, {1, 3, given.height, given.width});
    std::vector<OrtPtr<OrtValue>> outputs
        = runSession(engine.detector.get(), engine.detectorInput, input.get(), {engine.detectorOutput});
    const std::vector<int64_t> shape = tensorShape(outputs[0].get());
    if (shape.size() != 4 || shape[2] != given.height || shape[3] != given.width)
        throw std::runtime_error("unexpected detection output");
    return {std::move(outputs[0]), given.width, given.height};
}

QList<Box> boxesOf(const DetectionMap& map, int width, int height)
{
    return boxesFromProbabilities(tensorData(map.output.get()), map.width, map.height, width, height);
}

QList<Box> detect(Engine& engine, const QImage& picture)
{
    DetectorInput given = detectorInput(picture);
    return boxesOf(runDetector(engine, given), picture.width(), picture.height());
}

QList<Box> settleBandBoundary(const QList<Box>& above, const QList<Box>& below, double boundary)
{
    QList<Box> all = above;
    all.append(below);
    const int n = int(all.size());
    std::vector<Bounds> bounds(n);
    for (int i = 0; i < n; ++i)
        bounds[i] = boundsOf(all[i]);
    UnionFind lines(n);
    for (int i = 0; i < int(above.size()); ++i) {
        for (int j = int(above.size()); j < n; ++j) {
            const Bounds& a = bounds[i];
            const Bounds& b = bounds[j];
            const double across = std::min(a.right, b.right) - std::max(a.left, b.left);
            const double down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
            if (across > 0 && down >= 0.5 * std::min(a.bottom - a.top, b.bottom - b.top))
                lines.join(i, j);
        }
    }
    // Per line: whether the band above found it, the band below, and its rows.
    std::vector<bool> seenAbove(n, false), seenBelow(n, false);
    std::vector<double> top(n, std::numeric_limits<double>::max()), bottom(n, std::numeric_limits<double>::lowest());
    for (int i = 0; i < n; ++i) {
        const int r = lines.root(i);
        (i < int(above.size()) ? seenAbove : seenBelow)[r] = true;
        top[r] = std::min(top[r], bounds[i].top);
        bottom[r] = std::max(bottom[r], bounds[i].bottom);
    }
    QList<Box> settled;
    for (int i = 0; i < n; ++i) {
        const int r = lines.root(i);
        const bool fromAbove = i < int(above.size());
        const bool both = seenAbove[r] && seenBelow[r];
        if (!both || fromAbove == ((top[r] + bottom[r]) / 2 < boundary))
            settled.append(all[i]);
    }
    return settled;
}

QRect bandCrop(QSize band, const QRect& content)
{
    const QRect whole(QPoint(0, 0), band);
    const QRect within = content & whole;
    if (within.isEmpty())
        return whole;
    const int least = std::max(detectorStep, (band.width() + 7) / 8);
    const auto [top, rows] = cropSpan(within.top(), within.bottom() + 1, band.height(), least);
    return QRect(0, top, band.width(), rows);
}

namespace {

// One band of a strip: its rows, the rows of them it keeps (they meet
// halfway through the overlap with the next), and what the detector is
// given for it: the rows about what it holds, none over nothing.
struct BandPlan {
    int off = 0;
    int band = 0;
    int end = 0;
    int lower = 0;
    int upper = 0;
    QPoint crop; // where the detected rows start in the band
    QSize detected; // the picture detected; empty for a band over nothing
    DetectorInput input;
};

BandPlan planBand(const BandContext& context, int bandRows, int off)
{
    const QRect& part = context.part;
    const int height = part.height();
    BandPlan plan;
    plan.off = off;
    plan.band = std::min(height - off, bandRows);
    plan.end = off + plan.band;
    plan.lower = off == 0 ? -1 : off + bandOverlap / 2;
    plan.upper = plan.end >= height ? height + 1 : plan.end - bandOverlap / 2;
    const QRect seen(context.origin.x(), context.origin.y() + off - context.pad, part.width(), plan.band);
    if (context.content && context.content->blank(seen))
        return plan;
    const QRect bandRect(0, 0, part.width(), plan.band);
    const QRect crop = context.content && context.pad == 0
        ? bandCrop(bandRect.size(), context.content->bounds(seen).translated(-seen.topLeft()))
        : bandRect;
    plan.crop = crop.topLeft();
    plan.detected = crop.size();
    if (part == context.picture.rect() && plan.band == height && crop == bandRect)
        plan.input = detectorInput(context.picture);
    else
        plan.input = detectorInput(
            context.picture.copy(part.x() + crop.x(), part.y() + off + crop.y(), crop.width(), crop.height()));
    return plan;
}

} // namespace

bool detectInBands(const BandContext& context, int bandRows)
{
    QList<StripBox>& out = *context.boxes;
    const qsizetype first = out.size();
    const int height = context.part.height();
    // A box, in the strip's rows, as a box of the working picture.
    const auto toWorking = [&](const Box& box) {
        StripBox mapped{context.stripIndex, {}};
        for (int i = 0; i < 4; ++i) {
            mapped.box[i] = QPointF(
                std::clamp((context.origin.x() + box[i].x()) / context.scale, 0.0, double(context.workingWidth)),
                std::clamp((context.origin.y() + box[i].y() - context.pad) / context.scale, 0.0,
                    double(context.workingHeight)));
        }
        return mapped;
    };
    // The boxes the band before found near its boundary with this one, in
    // the strip's rows: settled against those this band finds there.
    QList<Box> lastBandsBorder;
    // Takes a detected band's boxes; false when a band cut runs through a line.
    const auto settle = [&](const BandPlan& plan, const DetectionMap& map) {
        const qsizetype bandFirst = out.size();
        QList<Box> boxes;
        if (map.output) {
            boxes = boxesOf(map, plan.detected.width(), plan.detected.height());
            for (Box& box : boxes) {
                for (QPointF& q : box)
                    q += plan.crop;
            }
        }
        QList<Box> kept, topBorder, bottomBorder;
        for (const Box& box : boxes) {
            const double centre = (box[0].y() + box[2].y()) / 2 + plan.off;
            if (centre < plan.lower - otherSideRows || centre >= plan.upper + otherSideRows)
                continue;
            double smallest = box[0].y(), largest = box[0].y();
            for (const QPointF& q : box) {
                smallest = std::min(smallest, q.y());
                largest = std::max(largest, q.y());
            }
            if (bandRows < 2000
                && ((plan.off > 0 && smallest <= 3) || (plan.end < height && largest >= plan.band - 3))) {
                // Beyond this band's own rows, the band beside has the line whole.
                if (centre < plan.lower || centre >= plan.upper)
                    continue;
                return false;
            }
            Box inStrip = box;
            for (QPointF& q : inStrip)
                q.setY(q.y() + plan.off);
            if (plan.off > 0 && centre < plan.lower + ownSideRows)
                topBorder.append(inStrip);
            else if (plan.end < height && centre >= plan.upper - ownSideRows)
                bottomBorder.append(inStrip);
            else
                kept.append(inStrip);
        }
        for (const Box& box : settleBandBoundary(lastBandsBorder, topBorder, plan.lower))
            out.append(toWorking(box));
        for (const Box& box : kept)
            out.append(toWorking(box));
        lastBandsBorder = bottomBorder;
        if (context.bandDone)
            context.bandDone(bandFirst);
        return true;
    };

    // The band before and its map, settled while the detector runs over the
    // current one; the next band, planned meanwhile. The thread beside is
    // joined before any of them goes (also when the detector throws). On one
    // thread, or where no thread can be started, that work waits for the run.
    std::launch beside = context.engine->threads > 1 ? std::launch::async : std::launch::deferred;
    std::optional<BandPlan> previous;
    DetectionMap previousMap;
    std::optional<BandPlan> next = planBand(context, bandRows, 0);
    while (next) {
        BandPlan current = std::move(*next);
        next.reset();
        const auto aside = [&] {
            if (previous && !settle(*previous, previousMap))
                return false;
            if (current.end < height)
                next = planBand(context, bandRows, current.end - bandOverlap);
            return true;
        };
        std::future<bool> done;
        try {
            done = std::async(beside, aside);
        } catch (const std::system_error&) {
            beside = std::launch::deferred;
            done = std::async(beside, aside);
        }
        DetectionMap map = current.detected.isEmpty() ? DetectionMap{} : runDetector(*context.engine, current.input);
        if (!done.get()) {
            out.resize(first);
            return false;
        }
        current.input = DetectorInput();
        previous = std::move(current);
        previousMap = std::move(map);
    }
    if (previous && !settle(*previous, previousMap)) {
        out.resize(first);
        return false;
    }
    return true;
}

} // namespace qx::capture::ocr
