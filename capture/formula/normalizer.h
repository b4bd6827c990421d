#pragma once

#include "capture/formula/node.h"

#include <QStringView>

namespace qx::capture::latex {

// Rewrites a parsed tree into the canonical form every writer expects: layout-only
// switches, labels, colours and redundant spaces removed, operator names resolved,
// stacked limits made scripts, delimited matrices named, one-line alignments collapsed.
Node normalize(Node node);

// Parses model output leniently, normalises it and writes it back as tidy LaTeX.
QString normalizedText(QStringView text);

} // namespace qx::capture::latex
