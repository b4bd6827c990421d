#pragma once

#include "capture/formula/node.h"

#include <QStringView>

namespace qx::capture::latex {

struct Token {
    enum Kind : std::uint8_t {
        Control = 0,
        Char = 1,
        Open = 2,
        Close = 3,
        Sup = 4,
        Sub = 5,
        Align = 6,
        Prime = 7,
        End = 8,
    };
    std::uint8_t kind = End;
    QString text;
};

// Parses LaTeX math into a formula tree (a List). Never fails: malformed input
// is repaired by fixed rules. `lenient` is for model output, whose tokens come
// separated by spaces.
Node parse(QStringView source, bool lenient);

// Nesting deeper than this, through groups, commands or scripts, discards the rest of the source.
inline constexpr int maxParseDepth = 200;

} // namespace qx::capture::latex
