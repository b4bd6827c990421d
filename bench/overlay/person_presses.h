#pragma once

// The capture key pressed as a person presses it, through XTest, under
// openbox with another program's window in focus, without a compositor and
// with xcompmgr: the letter let go before the modifiers after 120 ms, and
// the modifiers let go first with the letter held 800 ms. Prints each
// press's time from the letter going down to the first changed pixel and the
// plug-in's own figure for the overlay being up, and names every press that
// took longer than 300 ms. Runs on the current X server; returns the number
// of failures (a capture that never showed is one, a slow press is not).
int runPersonPresses();
