#include "capture/ocr/ruled_grid.h"

#include "capture/ocr/union_find.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace qx::capture::ocr {

namespace {

constexpr int leastSide = 16;
constexpr int edgeStep = 9;
constexpr int colourDrift = 6;
constexpr int bridgedGap = 3;
constexpr int spanMergeGap = 3;
constexpr int mostCells = 20000;

std::vector<uchar> greyOf(const QImage& source)
{
    const QImage picture = source.convertToFormat(QImage::Format_RGB888);
    std::vector<uchar> grey(size_t(picture.width()) * picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* line = picture.constScanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            grey[size_t(y) * picture.width() + x]
                = uchar((77 * line[3 * x] + 150 * line[3 * x + 1] + 29 * line[3 * x + 2]) >> 8);
    }
    return grey;
}

bool nearAny(double value, const std::vector<Rule>& rules, double tolerance)
{
    return std::any_of(
        rules.begin(), rules.end(), [&](const Rule& rule) { return std::abs(value - rule.position) <= tolerance; });
}

double coverage(const Rule& rule, double from, double to)
{
    double covered = 0;
    for (const auto& [start, end] : rule.spans)
        covered += std::max(0.0, std::min<double>(end, to) - std::max<double>(start, from));
    return covered;
}

} // namespace

std::vector<RuleRun> findRuleRuns(
    const std::vector<uchar>& grey, int width, int height, RuleDirection direction, int leastRun)
{
    const bool horizontal = direction == RuleDirection::Horizontal;
    const int lines = horizontal ? height : width;
    const int along = horizontal ? width : height;
    auto at = [&](int line, int k) {
        return horizontal ? int(grey[size_t(line) * width + k]) : int(grey[size_t(k) * width + line]);
    };
    std::vector<RuleRun> runs;
    for (int line = 0; line + 1 < lines; ++line) {
        bool open = false;
        int start = 0, good = 0, first = 0, second = 0;
        for (int k = 0; k <= along; ++k) {
            const bool edge = k < along && std::abs(at(line, k) - at(line + 1, k)) > edgeStep;
            if (open) {
                if (edge && std::abs(at(line, k) - first) <= colourDrift
                    && std::abs(at(line + 1, k) - second) <= colourDrift) {
                    good = k;
                    continue;
                }
                if (k < along && k - good <= bridgedGap)
                    continue;
                if (good - start + 1 >= leastRun)
                    runs.push_back({line, start, good + 1});
                open = false;
            }
            if (edge) {
                open = true;
                start = good = k;
                first = at(line, k);
                second = at(line + 1, k);
            }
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

Grid ruledGrid(const QImage& picture, double x)
{
    const int width = picture.width();
    const int height = picture.height();
    if (width < leastSide || height < leastSide || x <= 0)
        return {};
    const std::vector<uchar> grey = greyOf(picture);
    const double clusterDistance = std::max(3.0, 0.3 * x);

    std::vector<Rule> across = clusterRules(
        findRuleRuns(grey, width, height, RuleDirection::Horizontal, std::max(24, int(2 * x))), clusterDistance);
    if (across.size() < 3)
        return {};

    const double t = std::max(3.0, 0.12 * x);
    std::vector<RuleRun> verticalRuns;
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
    std::erase_if(across, [&](const Rule& rule) {
        return std::none_of(rule.spans.begin(), rule.spans.end(),
            [&](const auto& span) { return nearAny(span.first, down, a) && nearAny(span.second, down, a); });
    });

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
            if (c + 1 < columns && coverage(down[c + 1], top, bottom) < 0.5 * (bottom - top))
                join(r * columns + c, r * columns + c + 1);
            if (r + 1 < rows && coverage(across[r + 1], left, right) < 0.5 * (right - left))
                join(r * columns + c, (r + 1) * columns + c);
        }
    }

    struct Group {
        int top = 0, left = 0, bottom = -1, right = -1, count = 0;
    };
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
        if (g.count != (g.bottom - g.top + 1) * (g.right - g.left + 1))
            return {};
        grid.cells.append({g.top, g.left, g.bottom - g.top + 1, g.right - g.left + 1,
            QRectF(QPointF(down[g.left].position, across[g.top].position),
                QPointF(down[g.right + 1].position, across[g.bottom + 1].position))});
    }
    std::sort(grid.cells.begin(), grid.cells.end(),
        [](const GridCell& p, const GridCell& q) { return p.row < q.row || (p.row == q.row && p.column < q.column); });
    return grid;
}

} // namespace qx::capture::ocr
