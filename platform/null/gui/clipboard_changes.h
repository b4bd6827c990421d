#pragma once

#include <cstdint>

namespace qx::platform::null {

// The Null back end's count of clipboard changes: every change of the
// application's own clipboard, from 1 at the first call; 0 without a GUI
// application. On the GUI thread the watch starts at once; a first call from
// another thread starts it there and counts from then on.
std::uint32_t clipboardChanges();

} // namespace qx::platform::null
