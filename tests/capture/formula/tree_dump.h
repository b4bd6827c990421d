#pragma once

#include "capture/formula/node.h"

#include <string>

// A compact text of a formula tree for comparing in tests:
// [a, b] a List ({a, b} braced), S(base, sub, sup) Scripts, F(l, r, body) Fenced,
// D(cmd, delim) SizedDelimiter, E(name, spec, rows...) Environment, T(cmd, text) Text,
// \cmd(args) Command (\cmd[opt](args) with an optional argument), @marker after a node's limits marker.
std::string dumpTree(const qx::capture::latex::Node& node);
