#pragma once

#include "qx/platform/process.h"

#include <string>

// Who the process runs as, in the vocabulary of its callers.
namespace qx::platform {

// The user's security identifier: "S-1-22-1-" and the real uid.
std::string currentUserSid();

// The process runs with raised rights (high integrity): its effective uid is root.
bool isElevated();

// Integrity levels as their callers compare them.
constexpr int mediumIntegrity = 0x2000;
constexpr int highIntegrity = 0x3000;

struct IntegrityLevel {
    int level = 0;
    bool known = false;
};

// The integrity level of a process: high when its effective uid is root,
// else medium; unknown when its status cannot be read.
IntegrityLevel processIntegrity(ProcessId processId);

} // namespace qx::platform
