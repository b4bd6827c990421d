/*
 * Tells whether an X server answers by connecting and hanging up at once; without a DISPLAY value
 * it does not try.
 */
#include "qx/platform/display.h"

#include "display_connection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace qx::platform {

bool displayReachable()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return false;
    xcb_connection_t* connection = x11::connect(nullptr);
    const bool reached = connection != nullptr;
    xcb_disconnect(connection);
    return reached;
}

} // namespace qx::platform
