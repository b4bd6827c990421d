#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace qx::platform {

// What says the session is locked or its screen saver on now: "logind" (the
// LockedHint of this process's session), "org.freedesktop.ScreenSaver" or
// "org.gnome.ScreenSaver" (GetActive on the session bus, no service started
// for it) or "X screen saver" (the extension's state On), the first of them
// that does; none when none does. A source that fails or gives no answer in
// `callTimeout` a call says nothing. Blocks: never on the GUI thread.
std::optional<std::string> sessionLockedBy(std::chrono::milliseconds callTimeout);

} // namespace qx::platform
