#pragma once

// xcompmgr on the test's X server, for windows tried on a compositing desktop.

#include <sys/types.h>

namespace qx::testsupport {

// Starts xcompmgr; the destructor ends it and waits for it.
class Compositor {
public:
    Compositor();
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    // Waits until the compositor owns the screen's compositing selection; false when it never does.
    bool up() const;

private:
    pid_t pid_ = 0;
};

} // namespace qx::testsupport
