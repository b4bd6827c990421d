#include "capture/ocr/page_separators.h"

#include "capture/ocr/ruled_grid.h"

#include <algorithm>

namespace qx::capture::ocr {

namespace {

// Shorter edges are the strokes of letters and the sides of small buttons.
constexpr double leastLengthInLines = 1.5;
constexpr int leastLength = 16;
// Pieces of an edge this long go with a longer run they meet end to end,
// across at most this gap.
constexpr int leastPieceLength = 8;
constexpr int chainGap = 3;
// Panels and navigations part from their background by a few grey levels.
constexpr EdgeContrast faintEdges{5, 2};
// A step inside a gradient (a soft shadow) is no edge: the value changes by at
// least this on either side of it, at most of the places sampled along it.
constexpr int gradientStep = 2;
constexpr int gradientSamples = 3;
// Where an edge's two sides are compared, and at how many places along it.
constexpr int fillDistance = 4;
constexpr int fillSamples = 5;
// The two edges of a one-pixel rule, or a border and its shadow, make one.
constexpr double clusterDistance = 2;

// The picture's red, green and blue values, a plane each, row after row:
// fills of one brightness but another hue part as well as lighter and darker.
// A picture in shades of grey alone has one plane.
std::vector<std::vector<uchar>> channelPlanes(const QImage& picture)
{
    const QImage rgb = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
        ? picture
        : picture.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width();
    const size_t size = size_t(width) * rgb.height();
    std::vector<std::vector<uchar>> planes(3, std::vector<uchar>(size));
    uchar* red = planes[0].data();
    uchar* green = planes[1].data();
    uchar* blue = planes[2].data();
    int hue = 0; // the most any pixel's channels differ
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        const size_t row = size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            red[row + x] = uchar(r);
            green[row + x] = uchar(g);
            blue[row + x] = uchar(b);
            hue = std::max({hue, std::abs(r - g), std::abs(g - b)});
        }
    }
    if (hue <= faintEdges.drift)
        planes.resize(1);
    return planes;
}

// Whether the run lies inside a gradient, a soft shadow's: at most of the
// places sampled along it the value goes on changing the same way on both
// sides of its step.
bool insideGradient(const std::vector<uchar>& plane, int width, int height, RuleDirection direction, const RuleRun& run)
{
    const bool horizontal = direction == RuleDirection::Horizontal;
    if (run.line < 1 || run.line + 2 >= (horizontal ? height : width))
        return false;
    int ramps = 0;
    for (int i = 1; i <= gradientSamples; ++i) {
        const int k = run.start + (run.end - run.start) * i / (gradientSamples + 1);
        const auto at = [&](int line) {
            return int(horizontal ? plane[size_t(line) * width + k] : plane[size_t(k) * width + line]);
        };
        const int before = at(run.line) - at(run.line - 1);
        const int step = at(run.line + 1) - at(run.line);
        const int after = at(run.line + 2) - at(run.line + 1);
        ramps += step > 0 ? before >= gradientStep && after >= gradientStep
                          : before <= -gradientStep && after <= -gradientStep;
    }
    return 2 * ramps > gradientSamples;
}

// Whether the picture's fill differs on the two sides of the edge, a few
// pixels away from it, at most of the places sampled along it: a change of
// background, not a line drawn on one.
bool changesFill(const std::vector<std::vector<uchar>>& planes, int width, int height, RuleDirection direction,
    double position, int from, int to)
{
    const bool horizontal = direction == RuleDirection::Horizontal;
    const int line = int(position);
    const int before = line + 1 - fillDistance;
    const int after = line + fillDistance;
    if (before < 0 || after >= (horizontal ? height : width))
        return false;
    int differing = 0;
    for (int i = 1; i <= fillSamples; ++i) {
        const int k = from + (to - from) * i / (fillSamples + 1);
        const auto at = [&](const std::vector<uchar>& plane, int l) {
            return int(horizontal ? plane[size_t(l) * width + k] : plane[size_t(k) * width + l]);
        };
        differing += std::any_of(planes.begin(), planes.end(), [&](const std::vector<uchar>& plane) {
            return std::abs(at(plane, before) - at(plane, after)) > faintEdges.step;
        });
    }
    return 2 * differing > fillSamples;
}

// The runs that make, end to end along their line, a chain holding a run at
// least `least` long: an edge whose colours change along it (a window's side
// past its title bar) goes on as shorter runs; the strokes of letters are all
// short.
std::vector<RuleRun> withLongRuns(const std::vector<RuleRun>& runs, int least)
{
    // findRuleRuns gives them by line, along each line in order.
    std::vector<RuleRun> out;
    for (size_t i = 0; i < runs.size();) {
        size_t j = i + 1;
        int reach = runs[i].end;
        bool longRun = runs[i].end - runs[i].start >= least;
        while (j < runs.size() && runs[j].line == runs[i].line && runs[j].start <= reach + chainGap) {
            reach = std::max(reach, runs[j].end);
            longRun = longRun || runs[j].end - runs[j].start >= least;
            ++j;
        }
        if (longRun)
            out.insert(out.end(), runs.begin() + qsizetype(i), runs.begin() + qsizetype(j));
        i = j;
    }
    return out;
}

std::vector<Separator> separatorsOf(const std::vector<Rule>& rules, const std::vector<std::vector<uchar>>& planes,
    int width, int height, RuleDirection direction)
{
    std::vector<Separator> out;
    for (const Rule& rule : rules) {
        for (const auto& [from, to] : rule.spans)
            out.push_back({rule.position, double(from), double(to),
                changesFill(planes, width, height, direction, rule.position, from, to)});
    }
    return out;
}

} // namespace

Separators Separators::scaled(double factor) const
{
    Separators out{across, down, width * factor, height * factor};
    for (std::vector<Separator>* list : {&out.across, &out.down}) {
        for (Separator& s : *list) {
            s.position *= factor;
            s.from *= factor;
            s.to *= factor;
        }
    }
    return out;
}

Separators findSeparators(const QImage& picture, double lineHeight)
{
    Separators out;
    out.width = picture.width();
    out.height = picture.height();
    if (picture.isNull())
        return out;
    const std::vector<std::vector<uchar>> planes = channelPlanes(picture);
    const int least = std::max(leastLength, int(leastLengthInLines * lineHeight));
    for (const RuleDirection direction : {RuleDirection::Horizontal, RuleDirection::Vertical}) {
        std::vector<RuleRun> runs;
        for (const std::vector<uchar>& plane : planes) {
            for (const RuleRun& run : withLongRuns(
                     findRuleRuns(plane, picture.width(), picture.height(), direction, leastPieceLength, faintEdges),
                     least)) {
                if (!insideGradient(plane, picture.width(), picture.height(), direction, run))
                    runs.push_back(run);
            }
        }
        (direction == RuleDirection::Horizontal ? out.across : out.down) = separatorsOf(
            clusterRules(std::move(runs), clusterDistance), planes, picture.width(), picture.height(), direction);
    }
    return out;
}

} // namespace qx::capture::ocr
