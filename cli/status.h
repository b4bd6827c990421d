#pragma once

#include "cli/outcome.h"

// The host's state without starting it: qx status, qx --version, bare qx on a terminal.
namespace qx::cli {

struct Context;

Outcome versionReport(Context& ctx);
Outcome welcomeScreen(Context& ctx);

} // namespace qx::cli
