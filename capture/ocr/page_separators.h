#pragma once

#include <QImage>

#include <vector>

// The long straight colour edges that part a picture's text into blocks:
// rules, the borders of windows, panels and menus, and the lines where one
// background colour meets another.
namespace qx::capture::ocr {

struct Separator {
    double position = 0; // the y of a horizontal edge, the x of a vertical one
    double from = 0, to = 0; // where it runs, along it
    bool fill = false; // the fills on its two sides differ: no line drawn on one background
};

struct Separators {
    std::vector<Separator> across; // horizontal
    std::vector<Separator> down; // vertical
    // The picture's size: its borders close every panel that reaches them.
    double width = 0, height = 0;

    // The same edges in the picture enlarged by `factor`.
    Separators scaled(double factor) const;
};

// The picture's edges at least a few line heights long (`lineHeight`, the
// typical height of its text lines).
Separators findSeparators(const QImage& picture, double lineHeight);

} // namespace qx::capture::ocr
