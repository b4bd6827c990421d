#pragma once

#include "cli/host_connection.h"
#include "cli/outcome.h"
#include "cli/session.h"

#include <optional>
#include <string>
#include <string_view>

// Calling a host tool with the index check, and the host's command-line capability.
namespace qx::cli {

struct Context;

struct IndexStatus {
    bool ready = false;
    bool refreshing = false;
    int percent = -1;
};

IndexStatus readIndexStatus(const Value& status);
// The mean percent of the volumes being read, rounded half away from zero; -1 when none is.
int readingPercent(const Value& index);

// The tool's structured answer; a tool error becomes the program's message (and
// its host code goes to `errorCode` when given). With `items`, the answer's
// items go there as they arrive (see Session::toolResult).
Result<Value> runTool(Context& ctx, HostConnection& connection, std::string_view name, const Value& arguments,
    bool checkIndex, std::string_view subject, std::string* errorCode = nullptr, const ItemSink* items = nullptr);
std::optional<Error> waitForIndex(Context& ctx, Session& session, IndexStatus status);
bool hostHasCliCapability(HostConnection& connection);
std::optional<Error> requireCliFeature(HostConnection& connection, std::string_view feature);

} // namespace qx::cli
