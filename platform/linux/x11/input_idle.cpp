#include "qx/platform/input_idle.h"

#include "display_connection.h"

#include <xcb/screensaver.h>

#include <cstdlib>
#include <memory>
#include <mutex>

namespace qx::platform {

namespace {

// One connection for the process, made on first use and made again after the
// server went away; the stall watch asks several times a second.
struct IdleConnection {
    std::mutex mutex;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    bool extension = false;

    bool ready()
    {
        if (connection && !xcb_connection_has_error(connection))
            return true;
        if (connection)
            xcb_disconnect(connection);
        connection = nullptr;
        xcb_connection_t* made = nullptr;
        if (!x11::connectToDisplay(&made, &root)) {
            xcb_disconnect(made);
            return false;
        }
        connection = made;
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &xcb_screensaver_id);
        extension = data && data->present;
        return true;
    }
};

using InfoReply = std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)>;

// The screen saver extension's report on the default screen; null without a
// display or the extension.
InfoReply screenSaverInfo()
{
    static IdleConnection idle;
    std::lock_guard lock(idle.mutex);
    if (!idle.ready() || !idle.extension)
        return InfoReply(nullptr, &std::free);
    return InfoReply(xcb_screensaver_query_info_reply(
                         idle.connection, xcb_screensaver_query_info(idle.connection, idle.root), nullptr),
        &std::free);
}

} // namespace

std::optional<std::int64_t> inputIdleMilliseconds()
{
    const InfoReply info = screenSaverInfo();
    return info ? std::optional<std::int64_t>(info->ms_since_user_input) : std::nullopt;
}

} // namespace qx::platform
