#pragma once

#include <string>

namespace qx::platform::detail {

// Whether an input device under `inputClass` ("/sys/class/input") reports
// the lid switch (SW_LID, bit 0 of its "capabilities/sw" bitmap).
bool inputHasLidSwitch(const std::string& inputClass);

} // namespace qx::platform::detail
