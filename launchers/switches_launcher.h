#pragma once

namespace qx::launcher {

// The switches launcher: loads QuilletSwitchesApp beside itself and runs
// quilletSwitchesMain; the result is the exit code.
int switchesLauncherMain();

} // namespace qx::launcher
