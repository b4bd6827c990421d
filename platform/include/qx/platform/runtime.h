#pragma once

#include "qx/platform/errors.h"

#include <string>
#include <string_view>

// The per-user runtime folder that holds sockets, lock files, named mutexes
// and named events: "$XDG_RUNTIME_DIR/quillet", else "/tmp/quillet-<uid>";
// "$QX_PLATFORM_ROOT/runtime" when that variable is set (tests).
namespace qx::platform {

// The folder's path, created 0700 when missing and checked on every call: a
// real folder (not a symlink), owned by this user, mode exactly 0700. A folder
// that fails a check is refused (accessDenied), never repaired or reused.
// Empty on failure.
std::string runtimeFolder(ErrorCode* errorOut = nullptr);

// runtimeFolder() + "/" + name; empty on failure. Names with "/", ".." or NUL
// and empty names are refused with invalidName.
std::string runtimePath(std::string_view name, ErrorCode* errorOut = nullptr);

// Whether `name` may name a file of the runtime folder (see runtimePath).
bool isRuntimeName(std::string_view name);

} // namespace qx::platform
