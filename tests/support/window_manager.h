#pragma once

// A real window manager (openbox) on the test's X server, for tests that need
// windows framed, stacked and focused the way a desktop does it.

#include <sys/types.h>

#include <string>

namespace qx::testsupport {

// Whether a window manager has announced itself on the root window and its
// check window still exists (the announcement outlives a manager that ended).
bool windowManagerRuns();

// Returns once the running manager has handled every event and request the
// server had for it before: it answers a request for another count of
// desktops in order. False when it does not within a generous bound.
bool managerCaughtUp();

// Starts openbox and returns once it manages windows: it has announced itself
// and has taken a probe window of its own into its list of clients. Windows
// mapped before that may be left alone or taken half-way. The destructor ends
// the manager and returns once the server has let it go.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // True once the manager manages windows; otherwise failure() says why not.
    bool manages() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }

private:
    pid_t pid_ = 0;
    std::string failure_;
};

} // namespace qx::testsupport
