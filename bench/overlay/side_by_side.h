#pragma once

// The capture key pressed through XTest, timed to the first pixel that
// changes on the screen, for the plug-in (its launcher under the stand-in
// host) and, when it is installed, for Debian's flameshot (`flameshot gui`
// from its running daemon, started by a key grab as a desktop's hotkey
// daemon starts it). Runs on an X server of its own and prints both medians
// and their ratio. Returns the number of failures.
int runSideBySide();
