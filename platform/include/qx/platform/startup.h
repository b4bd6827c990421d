#pragma once

namespace qx::platform {

// What every program of the system does first: a write to a closed pipe must
// give an error value (broken pipe), never end the process.
void prepareProcess();

// Raises the soft limit of open files to `wanted`, held to the hard limit; a
// higher limit stays. Returns the soft limit in force afterwards.
unsigned long raiseOpenFileLimit(unsigned long wanted);

} // namespace qx::platform
