#pragma once

#include "qx/platform/process.h"

#include <string_view>

// Whether one process keeps a named object of the runtime folder: the signs by
// which a program that was just started shows that it is up.
namespace qx::platform {

// True when `process` holds the named mutex `name` (a descriptor of its file
// with the lock every handle keeps).
bool processHoldsMutex(ProcessId process, std::string_view name);

// True when `process` serves the named pipe `name` (its listening socket).
bool processServesPipe(ProcessId process, std::string_view name);

} // namespace qx::platform
