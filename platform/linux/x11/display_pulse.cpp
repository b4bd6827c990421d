/*
 * Waits for vertical blanks through the X Present extension. open() picks the root window, or
 * makes a tiny unmapped window on the named monitor, and subscribes to its completion events;
 * wait() asks for one notification and sleeps on the connection's socket until the matching event
 * or the deadline. The serial and the `asked` flag carry an unanswered request from one wait() to
 * the next.
 */
#include "qx/platform/display_pulse.h"

#include "display_connection.h"

#include "qx/platform/screen.h"

#include <xcb/present.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

namespace qx::platform::pulse {

struct FrameClock::State {
    xcb_connection_t* connection = nullptr;
    std::uint8_t presentOpcode = 0;
    xcb_window_t window = 0;
    bool ownWindow = false;
    std::uint32_t eventId = 0;
    std::uint32_t serial = 0;
    bool asked = false; // a blank was asked for and has not come yet

    ~State()
    {
        if (connection)
            xcb_disconnect(connection); // the server drops the window with the connection
    }

    // True when the event reports the blank asked for last.
    bool isAnswer(const xcb_generic_event_t* event) const
    {
        // The top bit only marks events sent by another client. Generic events are shared by all
        // extensions, so the Present opcode has to match before the cast further down is valid.
        if ((event->response_type & 0x7F) != XCB_GE_GENERIC)
            return false;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != presentOpcode || generic->event_type != XCB_PRESENT_COMPLETE_NOTIFY)
            return false;
        const auto* complete = reinterpret_cast<const xcb_present_complete_notify_event_t*>(event);
        return complete->event == eventId && complete->serial == serial;
    }
};

FrameClock::FrameClock()
    : state_(std::make_unique<State>())
{
}

FrameClock::~FrameClock() = default;

std::unique_ptr<FrameClock> FrameClock::open(const std::string& monitor, Status* status)
{
    const auto fail = [&](Status code) {
        if (status)
            *status = code;
        return nullptr;
    };
    std::unique_ptr<FrameClock> clock(new FrameClock);
    State& s = *clock->state_;
    xcb_window_t root = 0;
    if (!x11::connectToDisplay(&s.connection, &root))
        return fail(deviceRemoved);
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(s.connection, &xcb_present_id);
    if (!ext || !ext->present)
        return fail(notSupported);
    s.presentOpcode = ext->major_opcode;
    std::free(xcb_present_query_version_reply(s.connection, xcb_present_query_version(s.connection, 1, 0), nullptr));

    s.window = root;
    if (!monitor.empty()) {
        const std::vector<screen::Monitor> list = screen::monitors();
        const int index = screen::monitorNamed(list, monitor);
        if (index < 0)
            return fail(invalidParameter);
        // An unmapped window in the middle of the monitor: the server paces
        // its presentations by the monitor's own blanks.
        const screen::Rect& r = list[std::size_t(index)].rect;
        s.window = xcb_generate_id(s.connection);
        const std::uint32_t overrideRedirect = 1;
        // Override-redirect keeps window managers away from it. A monitor at x 1920 that is 2560
        // wide gets its window at 1920 + 1280 = 3200.
        xcb_create_window(s.connection, XCB_COPY_FROM_PARENT, s.window, root, std::int16_t(r.x + r.width / 2),
            std::int16_t(r.y + r.height / 2), 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    }
    s.eventId = xcb_generate_id(s.connection);
    xcb_generic_error_t* error = xcb_request_check(s.connection,
        xcb_present_select_input_checked(s.connection, s.eventId, s.window, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY));
    if (error) {
        std::free(error);
        return fail(notSupported);
    }
    // A broken connection yields no error from the check above, so it is tested on its own.
    if (xcb_connection_has_error(s.connection))
        return fail(deviceRemoved);
    if (status)
        *status = success;
    return clock;
}

Status FrameClock::wait(int timeoutMs)
{
    State& s = *state_;
    if (xcb_connection_has_error(s.connection))
        return deviceRemoved;
    // After a timeout the request is still outstanding, so the next call waits for that one and
    // does not queue a second.
    if (!s.asked) {
        // The next blank, whatever its count.
        xcb_present_notify_msc(s.connection, s.window, ++s.serial, 0, 1, 0);
        xcb_flush(s.connection);
        s.asked = true;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    for (;;) {
        // Events that xcb has already read into its queue no longer make the socket readable, so
        // the queue is emptied before poll(); otherwise the answer could sit there until the
        // deadline.
        while (xcb_generic_event_t* event = xcb_poll_for_event(s.connection)) {
            const bool answer = s.isAnswer(event);
            std::free(event);
            if (answer) {
                s.asked = false;
                return success;
            }
        }
        if (xcb_connection_has_error(s.connection))
            return deviceRemoved;
        // Rounded up, so 0.4 ms left still sleeps 1 ms instead of ending early. A timeout of 0 or
        // less checks for events once and returns.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return timeout;
        pollfd fd{xcb_get_file_descriptor(s.connection), POLLIN, 0};
        // A signal only restarts the loop, with the time left worked out anew from the deadline.
        if (::poll(&fd, 1, int(left)) < 0 && errno != EINTR)
            return deviceRemoved;
    }
}

} // namespace qx::platform::pulse
