#pragma once

// The windows a plug-in process shows on the test's X server, as another
// program sees them: the viewable top-level windows carrying its _NET_WM_PID.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

struct PluginWindow {
    std::uint32_t id = 0;
    std::string instance, className, title; // WM_CLASS and _NET_WM_NAME
    int x = 0, y = 0, width = 0, height = 0; // on the root window
    bool takesInput = true; // its input shape is not empty (a cloaked window's is)
};

std::vector<PluginWindow> pluginWindows(pid_t pid);
// Whether the process's capture overlay covers the 1920-wide screen and takes the pointer.
bool overlayTakesThePointer(pid_t pid);
// Waits until it does, up to `within`, running `meanwhile` (the test's own
// events, which also paces the looks) between two looks; true once it did.
bool overlayTookThePointer(pid_t pid, std::chrono::milliseconds within, const std::function<void()>& meanwhile);
// The window that has the keyboard focus; 0 for none.
std::uint32_t inputFocus();
// The process whose window has the keyboard focus (its _NET_WM_PID); 0 for none.
pid_t focusOwner();
// Where the pointer is and over which top-level window, the focus, and the process's windows: for failures.
std::string pointerAndWindows(pid_t pid);
// The process's windows of that WM_CLASS class.
std::vector<PluginWindow> pluginWindows(pid_t pid, const std::string& className);
// The process's shown windows, also those a window manager framed (their
// places on the root; their className only of WM_CLASS, and their title).
std::vector<PluginWindow> shownPluginWindows(pid_t pid);
