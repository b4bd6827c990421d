#pragma once

#include "capture/formula/node.h"

#include <QString>

namespace qx::capture::latex {

// A normalised formula tree as one MathML "math" element (what Word pastes).
QString toMathml(const Node& root, bool display);
// The text with the four XML special characters replaced and what XML 1.0
// cannot hold (C0 controls but tab, line feed and carriage return, lone
// surrogates, U+FFFE and U+FFFF) left out.
QString escapeXml(QStringView text);

} // namespace qx::capture::latex
