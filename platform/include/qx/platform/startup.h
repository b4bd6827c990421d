#pragma once

namespace qx::platform {

// What every program of the system does first: standard input, output and
// error that were closed are opened on /dev/null, so that no later file takes
// their numbers; a write to a closed pipe gives an error value (broken pipe),
// never ends the process.
void prepareProcess();

// Raises the soft limit of open files to `wanted`, held to the hard limit; a
// higher limit stays. Returns the soft limit in force afterwards.
unsigned long raiseOpenFileLimit(unsigned long wanted);

} // namespace qx::platform
