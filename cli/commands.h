#pragma once

#include "cli/outcome.h"

// The handlers of the command table.
namespace qx::cli {

struct Context;

Outcome cmdFind(Context& ctx);
Outcome cmdGrep(Context& ctx);
Outcome cmdRecent(Context& ctx);
Outcome cmdText(Context& ctx);
Outcome cmdLs(Context& ctx);
Outcome cmdOpen(Context& ctx);
Outcome cmdClip(Context& ctx);
Outcome cmdPlugin(Context& ctx);
Outcome cmdStatus(Context& ctx);
Outcome cmdSkill(Context& ctx);
Outcome printHelp(Context& ctx);

} // namespace qx::cli
