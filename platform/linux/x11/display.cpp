#include "qx/platform/display.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace qx::platform {

bool displayReachable()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = connection && !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return ok;
}

} // namespace qx::platform
