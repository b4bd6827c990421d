/*
 * Runs xcompmgr as a child process for the object's lifetime. A successful spawn says nothing
 * about readiness, so up() polls the X server until the compositing selection has an owner.
 */
#include "tests/support/compositor.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace qx::testsupport {

namespace {

// Opens a connection for each call and frees everything before returning, so the polling loop
// holds nothing between tries.
bool selectionOwned()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 13, "_NET_WM_CM_S0"), nullptr);
    auto* owner = atom ? xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr) : nullptr;
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    xcb_disconnect(c);
    return owned;
}

} // namespace

Compositor::Compositor()
{
    char name[] = "xcompmgr";
    char* argv[] = {name, nullptr};
    if (posix_spawnp(&pid_, name, nullptr, nullptr, argv, environ) != 0)
        pid_ = 0;
}

Compositor::~Compositor()
{
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaps the child, so that no zombie stays behind.
        waitpid(pid_, nullptr, 0);
    }
}

bool Compositor::up() const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A failed spawn leaves `pid_` at 0, which gives false at once instead of after 20 seconds.
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
        if (selectionOwned())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace qx::testsupport
