#pragma once

#include "capture/ocr/table.h"

#include <QImage>
#include <QList>

#include <utility>
#include <vector>

// A table's grid found from its own ruled lines.
namespace qx::capture::ocr {

// One straight brightness edge: between rows line and line + 1 (horizontal)
// or columns line and line + 1 (vertical), from start to end (exclusive).
struct RuleRun {
    int line = 0;
    int start = 0;
    int end = 0;
};

struct Rule {
    double position = 0.0;
    std::vector<std::pair<int, int>> spans; // sorted, not overlapping
};

enum class RuleDirection { Horizontal, Vertical };

// The grid of the picture's rules, every length taken from the median line
// height; the empty grid when the rules make no clean grid.
Grid ruledGrid(const QImage& picture, double lineHeight);

// The picture's grey values, row after row.
std::vector<uchar> greyValues(const QImage& picture);

// How much two neighbouring pixel lines must differ to make an edge
// (`step`), and how far each side's grey may wander along it (`drift`).
struct EdgeContrast {
    int step = 9;
    int drift = 6;
};

std::vector<RuleRun> findRuleRuns(const std::vector<uchar>& grey, int width, int height, RuleDirection direction,
    int leastRun, EdgeContrast contrast = {});
std::vector<Rule> clusterRules(std::vector<RuleRun> runs, double distance);
Rule makeRule(const std::vector<RuleRun>& cluster);
Rule borderRule(double position, int length);

} // namespace qx::capture::ocr
