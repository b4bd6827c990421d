/*
 * Asks the X-Resource extension for the process id behind a window: the constructor sends the
 * request and take() reads the reply, while an untaken reply is discarded by the destructor.
 * `asked_` says whether a reply is still owed and passes along on a move.
 */
#include "client_process.h"

#include <cstdlib>
#include <memory>

namespace qx::platform::x11 {

ClientProcessQuery::ClientProcessQuery(xcb_connection_t* c, xcb_window_t window)
    : c_(c)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_res_id);
    if (!extension || !extension->present || window == XCB_WINDOW_NONE)
        return;
    const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    cookie_ = xcb_res_query_client_ids(c, 1, &spec);
    asked_ = true;
}

ClientProcessQuery::ClientProcessQuery(ClientProcessQuery&& other) noexcept
    : c_(other.c_)
    , asked_(other.asked_)
    , cookie_(other.cookie_)
{
    other.asked_ = false;
}

ClientProcessQuery::~ClientProcessQuery()
{
    if (asked_)
        xcb_discard_reply(c_, cookie_.sequence);
}

ProcessId ClientProcessQuery::take()
{
    if (!asked_)
        return 0;
    // Cleared before the reply is read, so the destructor does not discard it too and a second
    // take() gives 0.
    asked_ = false;
    std::unique_ptr<xcb_res_query_client_ids_reply_t, decltype(&std::free)> reply(
        xcb_res_query_client_ids_reply(c_, cookie_, nullptr), &std::free);
    if (!reply)
        return 0;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) && it.data->length >= 4)
            return *xcb_res_client_id_value_value(it.data);
    }
    return 0;
}

} // namespace qx::platform::x11
