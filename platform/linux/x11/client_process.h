#pragma once

#include "qx/platform/process.h"

#include <xcb/res.h>
#include <xcb/xcb.h>

namespace qx::platform::x11 {

// The process of the X client that made a window, from the X-Resource
// extension, for windows that do not name it in _NET_WM_PID. Asked first
// and taken later, so many windows cost one round trip.
class ClientProcessQuery {
public:
    ClientProcessQuery(xcb_connection_t* c, xcb_window_t window);
    ClientProcessQuery(ClientProcessQuery&& other) noexcept;
    ClientProcessQuery& operator=(ClientProcessQuery&&) = delete;
    ~ClientProcessQuery();
    // 0 when the server lacks the extension, the client is not local or the
    // window is gone.
    ProcessId take();

private:
    xcb_connection_t* c_;
    bool asked_ = false;
    xcb_res_query_client_ids_cookie_t cookie_{};
};

} // namespace qx::platform::x11
