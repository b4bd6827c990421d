#pragma once

#include <string>

// Who the process runs as, in the vocabulary of its callers.
namespace qx::platform {

// The user's security identifier: "S-1-22-1-" and the real uid.
std::string currentUserSid();

// The process runs with raised rights (high integrity): its effective uid is root.
bool isElevated();

} // namespace qx::platform
