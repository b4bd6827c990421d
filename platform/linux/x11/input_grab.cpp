#include "qx/platform/input_grab.h"

#include "display_connection.h"

#include <cstdlib>
#include <memory>
#include <mutex>

namespace qx::platform {

namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    bool ok = false;
    Connection() { ok = x11::connectToDisplay(&c, &root); }
    ~Connection() { xcb_disconnect(c); }
};

} // namespace

bool keyboardGrabbedElsewhere()
{
    static Connection connection;
    static std::mutex lock;
    std::lock_guard guard(lock);
    if (!connection.ok)
        return false;
    xcb_connection_t* c = connection.c;
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> grab(
        xcb_grab_keyboard_reply(c,
            xcb_grab_keyboard(c, 0, connection.root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr),
        &std::free);
    if (!grab)
        return false;
    if (grab->status == XCB_GRAB_STATUS_SUCCESS) {
        // A round trip: the grab is gone before anyone else asks for one.
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return false;
    }
    return grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED || grab->status == XCB_GRAB_STATUS_FROZEN;
}

} // namespace qx::platform
