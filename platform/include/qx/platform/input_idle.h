#pragma once

#include <cstdint>
#include <optional>

namespace qx::platform {

// Milliseconds since the user last touched the keyboard or the pointer, as
// the display server counts them; nothing without a display or where the
// server cannot tell. Any thread.
std::optional<std::int64_t> inputIdleMilliseconds();

} // namespace qx::platform
