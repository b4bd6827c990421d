#include "capture/ocr/page_separators.h"

#include "capture/ocr/ruled_grid.h"

#include <algorithm>

namespace qx::capture::ocr {

namespace {

// Shorter edges are the strokes of letters and the sides of small buttons.
constexpr double leastLengthInLines = 1.5;
constexpr int leastLength = 16;
// Panels and navigations part from their background by a few grey levels.
constexpr EdgeContrast faintEdges{5, 2};
// The two edges of a one-pixel rule, or a border and its shadow, make one.
constexpr double clusterDistance = 2;

std::vector<Separator> separatorsOf(const std::vector<Rule>& rules)
{
    std::vector<Separator> out;
    for (const Rule& rule : rules) {
        for (const auto& [from, to] : rule.spans)
            out.push_back({rule.position, double(from), double(to)});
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
    const std::vector<uchar> grey = greyValues(picture);
    const int least = std::max(leastLength, int(leastLengthInLines * lineHeight));
    for (const RuleDirection direction : {RuleDirection::Horizontal, RuleDirection::Vertical}) {
        const std::vector<Rule> rules = clusterRules(
            findRuleRuns(grey, picture.width(), picture.height(), direction, least, faintEdges), clusterDistance);
        (direction == RuleDirection::Horizontal ? out.across : out.down) = separatorsOf(rules);
    }
    return out;
}

} // namespace qx::capture::ocr
