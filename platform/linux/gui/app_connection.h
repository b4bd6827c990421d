#pragma once

#include "qx/platform/backend.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace qx::platform {

// The application's own connection to the X server (Qt's), so that requests
// keep their order with what Qt sends for its windows; null without one and
// under the Null back end.
inline xcb_connection_t* appConnection()
{
    if (nullBackend())
        return nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace qx::platform
