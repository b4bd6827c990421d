#pragma once

#include "cli/outcome.h"
#include "plugin-sdk/json/value.h"

#include <string>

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

// Where in a file a content hit is: "12", "p3", "s2", "[Sheet1]r12".
std::string locationText(const plugin::json::Value& location);
// "[picture 1920x1080]" / "[图片 1920×1080]".
std::string pictureLabel(const plugin::json::Value& entry);

} // namespace qx::cli
