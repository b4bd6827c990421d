#pragma once

#include "qx/platform/errors.h"

#include <chrono>
#include <optional>
#include <string>

namespace qx::platform::detail {

// An inhibitor lock of logind (org.freedesktop.login1) over the system bus,
// taken by "Quillet" in the blocking mode. Its descriptor holds the lock:
// closing it, or the end of the process, gives it back. -1 with the error
// when there is no bus or logind refuses. Each call waits for its answer no
// longer than a person does (personAnswer): off the GUI thread.
int logindInhibit(const char* what, const std::string& why, ErrorCode* error);

// A string property of logind's manager object; none with the error when it
// cannot be read or gets no answer in time.
std::optional<std::string> logindProperty(const char* name, ErrorCode* error);

// Whether logind holds this process's session locked (its LockedHint): the
// session XDG_SESSION_ID names, else this process's, else logind's "auto";
// none when it cannot tell, or a call gets no answer in `callTimeout`.
std::optional<bool> logindSessionLocked(std::chrono::milliseconds callTimeout);

} // namespace qx::platform::detail
