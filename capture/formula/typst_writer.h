#pragma once

#include "capture/formula/node.h"

#include <QString>

namespace qx::capture::latex {

// A normalised formula tree as Typst math markup (without the enclosing "$").
QString toTypst(const Node& root);
// A Typst string literal of the text: controls escaped ("\\n", "\\u{c}"), lone surrogates left out.
QString typstString(QStringView text);
// A one-character markup character escaped with a backslash; any other text unchanged.
QString escapeTypst(QStringView text);

} // namespace qx::capture::latex
