#pragma once

namespace qx::platform {

// What every program of the system does first: a write to a closed pipe must
// give an error value (broken pipe), never end the process.
void prepareProcess();

}  // namespace qx::platform
