#pragma once

#include "capture/formula/node.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <vector>

namespace qx::capture::formula {

// One drawn piece of a typeset formula, in font design units; y grows downwards
// from the box's baseline.
struct LayoutItem {
    enum Kind { Glyph, Rule, Text };
    Kind kind = Glyph;
    quint32 glyph = 0;
    double x = 0;
    double y = 0;
    double scaleX = 1;
    double scaleY = 1;
    QRectF rect; // Rule
    QString text; // Text
    QFont font; // Text
};

struct LayoutBox {
    double width = 0;
    double height = 0; // above the baseline
    double depth = 0; // below the baseline
    // The italic correction of a box that is one glyph, in font design units: a
    // letter's is part of its width, an operator's is part of its advance.
    double italic = 0;
    std::vector<LayoutItem> items;
};

// Typesets a formula tree in display style with the math font. An undefined command gives *error.
LayoutBox layoutFormula(const latex::Node& root, QString* error);

} // namespace qx::capture::formula
