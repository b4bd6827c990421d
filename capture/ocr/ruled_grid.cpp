/*
 * Finds the grid of a ruled table from the straight colour edges in a picture. The picture becomes
 * a grey plane, long edges in it become runs, and nearby runs are clustered into rules. Horizontal
 * rules come first because vertical runs are kept only where they end at one. The rules then span
 * a lattice whose slots are merged wherever the rule between them is mostly absent. A stage that
 * finds too little, or a merged cell that is no rectangle, yields an empty Grid.
 */
#include "capture/ocr/ruled_grid.h"

#include "capture/ocr/union_find.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx::capture::ocr {

namespace {

constexpr int leastSide = 16;
// Up to this many places in a row may fail to continue a run before it ends.
constexpr int bridgedGap = 3;
constexpr int spanMergeGap = 3;
constexpr int mostCells = 20000;

bool nearAny(double value, const std::vector<Rule>& rules, double tolerance)
{
    return std::any_of(
        rules.begin(), rules.end(), [&](const Rule& rule) { return std::abs(value - rule.position) <= tolerance; });
}

// Spans from makeRule do not overlap, so nothing is counted twice. Spans 0 to 40 and 60 to 100
// cover 40 of the range 20 to 80.
double coverage(const Rule& rule, double from, double to)
{
    double covered = 0;
    for (const auto& [start, end] : rule.spans)
        covered += std::max(0.0, std::min<double>(end, to) - std::max<double>(start, from));
    return covered;
}

} // namespace

// Returns the rows packed without padding, which the pixel line arithmetic elsewhere relies on.
// The weights add up to 256, so the shift by 8 maps white to 255 and a value cannot overflow its
// byte. Alpha is ignored for the 32-bit formats read directly.
std::vector<uchar> greyValues(const QImage& source)
{
    const int width = source.width();
    const int height = source.height();
    std::vector<uchar> grey(size_t(width) * height);
    const auto fill = [&](const QImage& picture, int step, int red, int green, int blue) {
        for (int y = 0; y < height; ++y) {
            const uchar* line = picture.constScanLine(y);
            uchar* out = grey.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x, line += step)
                out[x] = uchar((77 * line[red] + 150 * line[green] + 29 * line[blue]) >> 8);
        }
    };
    switch (source.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        // 0xAARRGGBB words, little-endian in memory.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            fill(source, 4, 2, 1, 0);
            break;
        }
        [[fallthrough]];
    default:
        fill(source.convertToFormat(QImage::Format_RGB888), 3, 0, 1, 2);
    }
    return grey;
}

namespace {

// The plane turned about its diagonal: columns become rows.
std::vector<uchar> transposed(const std::vector<uchar>& grey, int width, int height)
{
    // Works in square tiles so that the strided reads stay within a few cached rows; a pixel at
    // (x, y) lands at x * height + y.
    constexpr int block = 64;
    std::vector<uchar> out(grey.size());
    for (int y0 = 0; y0 < height; y0 += block) {
        const int y1 = std::min(height, y0 + block);
        for (int x0 = 0; x0 < width; x0 += block) {
            const int x1 = std::min(width, x0 + block);
            for (int x = x0; x < x1; ++x) {
                const uchar* from = grey.data() + size_t(y0) * width + x;
                uchar* to = out.data() + size_t(x) * height;
                for (int y = y0; y < y1; ++y, from += width)
                    to[y] = *from;
            }
        }
    }
    return out;
}

// The first place from `k` where the two pixel lines differ by more than `step`; `along` when none does.
int nextEdge(const uchar* a, const uchar* b, int k, int along, int step)
{
#if defined(__SSE2__)
    // The step is cut to one unsigned byte here, so it has to lie between 0 and 255 to agree with
    // the plain loop below.
    const __m128i limit = _mm_set1_epi8(char(uchar(step)));
    const __m128i zero = _mm_setzero_si128();
    for (; k + 16 <= along; k += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
        // One of the two saturating subtractions is zero, so their union is the absolute
        // difference. Taking the limit off it leaves zero where the step is not exceeded: 10
        // against 25 with step 8 leaves 7, an edge. The lowest clear bit of `flat` is then the
        // first edge.
        const __m128i difference = _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x));
        const int flat = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(difference, limit), zero));
        if (flat != 0xFFFF)
            return k + __builtin_ctz(~flat & 0xFFFF);
    }
#endif
    // Handles the last places that do not fill a block of 16, and whole lines where SSE2 is
    // absent.
    for (; k < along; ++k) {
        if (std::abs(a[k] - b[k]) > step)
            return k;
    }
    return along;
}

} // namespace

// A run's `line` names the boundary between that pixel line and the next, and its end is
// exclusive. The search goes on where the last run broke off, so runs on one boundary do not
// overlap. A drawn rule usually gives two runs, one for each of its sides, which clusterRules
// brings together.
std::vector<RuleRun> findRuleRuns(
    const std::vector<uchar>& grey, int width, int height, RuleDirection direction, int leastRun, EdgeContrast contrast)
{
    const bool horizontal = direction == RuleDirection::Horizontal;
    const int lines = horizontal ? height : width;
    const int along = horizontal ? width : height;
    // Columns are walked as the rows of the turned plane, in memory order.
    const std::vector<uchar> turned = horizontal ? std::vector<uchar>() : transposed(grey, width, height);
    const uchar* plane = horizontal ? grey.data() : turned.data();
    std::vector<RuleRun> runs;
    for (int line = 0; line + 1 < lines; ++line) {
        const uchar* a = plane + size_t(line) * along;
        const uchar* b = a + along;
        for (int k = nextEdge(a, b, 0, along, contrast.step); k < along; k = nextEdge(a, b, k, along, contrast.step)) {
            // A run of one colour pair, bridging short breaks.
            const int start = k;
            const int first = a[k];
            const int second = b[k];
            int good = k;
            for (++k; k < along; ++k) {
                const bool edge = std::abs(a[k] - b[k]) > contrast.step;
                // Compared with the colours at the start of the run, not with the previous place,
                // so a slow gradient cannot carry the run along.
                if (edge && std::abs(a[k] - first) <= contrast.drift && std::abs(b[k] - second) <= contrast.drift)
                    good = k;
                else if (k - good > bridgedGap)
                    break;
            }
            if (good - start + 1 >= leastRun)
                runs.push_back({line, start, good + 1});
        }
    }
    return runs;
}

Rule makeRule(const std::vector<RuleRun>& cluster)
{
    double weighted = 0;
    double length = 0;
    std::vector<std::pair<int, int>> spans;
    for (const RuleRun& run : cluster) {
        weighted += (run.line + 0.5) * (run.end - run.start);
        length += run.end - run.start;
        spans.emplace_back(run.start, run.end);
    }
    std::sort(spans.begin(), spans.end());
    Rule rule{length > 0 ? weighted / length : 0.0, {}};
    for (const auto& span : spans) {
        if (!rule.spans.empty() && span.first <= rule.spans.back().second + spanMergeGap)
            rule.spans.back().second = std::max(rule.spans.back().second, span.second);
        else
            rule.spans.push_back(span);
    }
    return rule;
}

std::vector<Rule> clusterRules(std::vector<RuleRun> runs, double distance)
{
    std::sort(runs.begin(), runs.end(), [](const RuleRun& a, const RuleRun& b) { return a.line < b.line; });
    std::vector<Rule> rules;
    for (size_t i = 0; i < runs.size();) {
        size_t j = i + 1;
        while (j < runs.size() && runs[j].line - runs[i].line <= distance)
            ++j;
        rules.push_back(makeRule(std::vector<RuleRun>(runs.begin() + i, runs.begin() + j)));
        i = j;
    }
    return rules;
}

Rule borderRule(double position, int length)
{
    return Rule{position, {{0, length}}};
}

// Most tolerances grow with `x` above a fixed minimum. For 20, runs cluster within 6 pixels, and a
// run needs 40 pixels across or 18 down.
Grid ruledGrid(const QImage& picture, double x)
{
    const int width = picture.width();
    const int height = picture.height();
    if (width < leastSide || height < leastSide || x <= 0)
        return {};
    const std::vector<uchar> grey = greyValues(picture);
    const double clusterDistance = std::max(3.0, 0.3 * x);

    std::vector<Rule> across = clusterRules(
        findRuleRuns(grey, width, height, RuleDirection::Horizontal, std::max(24, int(2 * x))), clusterDistance);
    if (across.size() < 3)
        return {};

    const double t = std::max(3.0, 0.12 * x);
    std::vector<RuleRun> verticalRuns;
    // Both ends must lie at the picture's border or near a horizontal rule. This drops upright
    // strokes that stop in the middle of a cell, such as those of tall letters.
    for (const RuleRun& run : findRuleRuns(grey, width, height, RuleDirection::Vertical, std::max(8, int(0.9 * x)))) {
        const bool startExplained = run.start <= t || nearAny(run.start, across, t);
        const bool endExplained = run.end >= height - t || nearAny(run.end, across, t);
        if (startExplained && endExplained)
            verticalRuns.push_back(run);
    }
    std::vector<Rule> down = clusterRules(std::move(verticalRuns), clusterDistance);
    if (down.size() < 2)
        return {};

    // Outer borders, all worked out before any is added.
    auto spanStarts = [](const std::vector<Rule>& rules) {
        double least = std::numeric_limits<double>::max();
        for (const Rule& rule : rules)
            for (const auto& span : rule.spans)
                least = std::min<double>(least, span.first);
        return least;
    };
    auto spanEnds = [](const std::vector<Rule>& rules) {
        double most = std::numeric_limits<double>::lowest();
        for (const Rule& rule : rules)
            for (const auto& span : rule.spans)
                most = std::max<double>(most, span.second);
        return most;
    };
    // Rules that reach well past the outermost rule of the other direction point to a table with
    // an open side. With `x` at 20, a first vertical rule at 100 and horizontal ones starting at
    // 10, a border is added at 10, as 100 exceeds 50. Inserting changes front() and back(), so the
    // decisions have to come first.
    const double leftExtent = std::min(down.front().position, spanStarts(across));
    const double rightExtent = std::max(down.back().position, spanEnds(across));
    const double topExtent = std::min(across.front().position, spanStarts(down));
    const double bottomExtent = std::max(across.back().position, spanEnds(down));
    const bool addLeft = down.front().position > leftExtent + 2 * x;
    const bool addRight = rightExtent > down.back().position + 2 * x;
    const bool addTop = across.front().position > topExtent + 0.8 * x;
    const bool addBottom = bottomExtent > across.back().position + 0.8 * x;
    if (addLeft)
        down.insert(down.begin(), borderRule(leftExtent, height));
    if (addRight)
        down.push_back(borderRule(rightExtent, height));
    if (addTop)
        across.insert(across.begin(), borderRule(topExtent, width));
    if (addBottom)
        across.push_back(borderRule(bottomExtent, width));

    const double a = std::max(4.0, 0.25 * x);
    // A horizontal rule stays if at least one of its spans starts and ends near a vertical rule.
    // The side borders are already in, so spans ending at an open side can match there.
    std::erase_if(across, [&](const Rule& rule) {
        return std::none_of(rule.spans.begin(), rule.spans.end(),
            [&](const auto& span) { return nearAny(span.first, down, a) && nearAny(span.second, down, a); });
    });

    // One fewer than the rules that bound them; if no horizontal rule is left, this is -1 and the
    // check below returns.
    const int rows = int(across.size()) - 1;
    const int columns = int(down.size()) - 1;
    if (rows < 2 || columns < 2 || rows * columns > mostCells)
        return {};

    UnionFind cells(rows * columns);
    auto root = [&](int i) { return cells.root(i); };
    auto join = [&](int a, int b) { cells.join(a, b); };
    for (int r = 0; r < rows; ++r) {
        const double top = across[r].position;
        const double bottom = across[r + 1].position;
        for (int c = 0; c < columns; ++c) {
            const double left = down[c].position;
            const double right = down[c + 1].position;
            // Slots are numbered row by row. Two neighbours become one cell when the rule between
            // them covers less than half their shared side: 30 of 80 pixels joins them, 40 does
            // not.
            if (c + 1 < columns && coverage(down[c + 1], top, bottom) < 0.5 * (bottom - top))
                join(r * columns + c, r * columns + c + 1);
            if (r + 1 < rows && coverage(across[r + 1], left, right) < 0.5 * (right - left))
                join(r * columns + c, (r + 1) * columns + c);
        }
    }

    struct Group {
        int top = 0, left = 0, bottom = -1, right = -1, count = 0;
    };
    // Indexed by root slot, so entries of slots that are not roots keep a count of 0 and are
    // skipped later.
    std::vector<Group> groups(size_t(rows) * columns);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            Group& g = groups[root(r * columns + c)];
            if (g.count++ == 0) {
                g.top = g.bottom = r;
                g.left = g.right = c;
            } else {
                g.top = std::min(g.top, r);
                g.bottom = std::max(g.bottom, r);
                g.left = std::min(g.left, c);
                g.right = std::max(g.right, c);
            }
        }
    }
    Grid grid;
    grid.rows = rows;
    grid.columns = columns;
    grid.sure = 1.0;
    for (const Group& g : groups) {
        if (g.count == 0)
            continue;
        // Merged slots must fill their bounding rectangle. Three slots in an L shape span two by
        // two, and 3 is not 4, so the whole grid is given up.
        if (g.count != (g.bottom - g.top + 1) * (g.right - g.left + 1))
            return {};
        grid.cells.append({g.top, g.left, g.bottom - g.top + 1, g.right - g.left + 1,
            QRectF(QPointF(down[g.left].position, across[g.top].position),
                QPointF(down[g.right + 1].position, across[g.bottom + 1].position))});
    }
    // The groups come in the order of their root slots, which need not be a cell's top-left one,
    // so the reading order is set here.
    std::sort(grid.cells.begin(), grid.cells.end(),
        [](const GridCell& p, const GridCell& q) { return p.row < q.row || (p.row == q.row && p.column < q.column); });
    return grid;
}

} // namespace qx::capture::ocr
