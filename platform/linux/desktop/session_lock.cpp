#include "qx/platform/session_lock.h"

#include "platform/linux/desktop/bus_questions.h"
#include "platform/linux/desktop/logind.h"
#include "platform/linux/x11/display_connection.h"

#include <xcb/screensaver.h>

#include <cstdlib>

namespace qx::platform {

// The extension's notices of the saver going on and off, on a connection of
// their own, read at each question.
struct SessionLockWatch::XScreenSaver {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::uint8_t notify = 0;
    bool on = false; // by the notices read so far
    std::optional<xcb_timestamp_t> lastOff;

    XScreenSaver()
    {
        if (!x11::connectToDisplay(&c, &root))
            return;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_screensaver_id);
        xcb_generic_error_t* failure = nullptr;
        if (extension && extension->present
            && !(failure = xcb_request_check(
                     c, xcb_screensaver_select_input_checked(c, root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK)))) {
            notify = extension->first_event + XCB_SCREENSAVER_NOTIFY;
            on = queryOn().value_or(false);
            return;
        }
        std::free(failure);
        xcb_disconnect(c);
        c = nullptr;
    }
    ~XScreenSaver() { xcb_disconnect(c); }

    // The saver's state now; the reply comes behind every notice sent before it.
    std::optional<bool> queryOn()
    {
        std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> info(
            xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, root), nullptr), &std::free);
        return info ? std::optional<bool>(info->state == XCB_SCREENSAVER_STATE_ON) : std::nullopt;
    }

    // On now, or put off at `since` or later; none without the extension.
    std::optional<bool> onSince(xcb_timestamp_t since)
    {
        if (!c)
            return std::nullopt;
        const std::optional<bool> onNow = queryOn();
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c)) {
            const auto* notice = reinterpret_cast<xcb_screensaver_notify_event_t*>(event);
            if ((event->response_type & 0x7f) == notify) {
                // A reset of a saver that is off tells of it too: no end.
                const bool nowOn = notice->state != XCB_SCREENSAVER_STATE_OFF;
                if (on && !nowOn)
                    lastOff = notice->time;
                on = nowOn;
            }
            std::free(event);
        }
        if (!onNow)
            return std::nullopt;
        // Server times wrap after 49 days: compared by their difference.
        return *onNow || (lastOff && static_cast<std::int32_t>(*lastOff - since) >= 0);
    }
};

SessionLockWatch::SessionLockWatch()
    : x_(std::make_unique<XScreenSaver>())
{
}

SessionLockWatch::~SessionLockWatch() = default;

std::optional<std::string> SessionLockWatch::lockedSince(std::uint32_t since, std::chrono::milliseconds callTimeout)
{
    if (detail::logindSessionLocked(callTimeout).value_or(false))
        return "logind";
    {
        // GetActive of the screen savers, which are not started for the question.
        detail::BusQuestions bus(detail::BusQuestions::Bus::session, callTimeout);
        for (const auto& [name, object] : {std::pair{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                 std::pair{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}}) {
            int active = 0;
            sd_bus_message* reply = bus.ask(name, object, name, "GetActive", false, "");
            if (reply && sd_bus_message_read(reply, "b", &active) >= 0 && active)
                return name;
        }
    }
    if (x_->onSince(since).value_or(false))
        return "X screen saver";
    return std::nullopt;
}

} // namespace qx::platform
