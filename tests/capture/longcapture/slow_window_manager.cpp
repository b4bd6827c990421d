/*
 * Plays a window manager that answers X11 map and configure requests late, from a thread and
 * connection of its own. The constructor starts the thread only once the root window's redirection
 * is won. serve() then loops: it drains arriving events into a queue stamped with due times,
 * carries out what is due, flushes and sleeps in poll. The queue and the table of framed clients
 * are locals of that thread, so they need no lock; stop_ is how the destructor ends the loop.
 */
#include "slow_window_manager.h"

#include "platform/linux/x11/display_connection.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

struct Geometry {
    std::int16_t x = 0, y = 0;
    // Never 0, since X refuses windows without width or height.
    std::uint16_t width = 1, height = 1;
};

// A request held until it is due, or the client whose frame is put in place then.
struct Held {
    Clock::time_point due;
    std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event{nullptr, &std::free};
    // Zero means the entry carries an event; otherwise event is null.
    xcb_window_t placeFrameOf = 0;
};

// A framed client: its frame, where and how large it asked to be, and whether
// the frame stands there yet.
struct Framed {
    xcb_window_t frame = 0;
    Geometry asked;
    bool placed = false;
};

// If the window is already gone there is no reply, and the default 1×1 at 0,0 is returned.
Geometry geometryOf(xcb_connection_t* c, xcb_window_t window)
{
    Geometry g;
    if (xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)) {
        g = {reply->x, reply->y, reply->width, reply->height};
        std::free(reply);
    }
    return g;
}

void place(xcb_connection_t* c, xcb_window_t window, const Geometry& g)
{
    // The values must follow the order of the mask bits: x, y, width, height. Widening through a
    // signed type keeps negative places: x = -5 is sent as 0xfffffffb.
    const std::uint32_t values[]
        = {std::uint32_t(std::int32_t(g.x)), std::uint32_t(std::int32_t(g.y)), g.width, g.height};
    xcb_configure_window(c, window,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
}

// The synthetic ConfigureNotify a manager sends a window it has framed: its place on the root.
void tellPlace(xcb_connection_t* c, xcb_window_t window, const Geometry& g)
{
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = window;
    event.window = window;
    event.x = g.x;
    event.y = g.y;
    event.width = g.width;
    event.height = g.height;
    xcb_send_event(c, false, window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
}

} // namespace

SlowWindowManager::SlowWindowManager(std::chrono::milliseconds delay, bool tellsFramedPlace)
    : delay_(delay)
    , tellsFramedPlace_(tellsFramedPlace)
{
    if (!qx::platform::x11::connectToDisplay(&connection_, &root_))
        return;
    // X grants this mask on a window to one client at a time. The checked request waits for the
    // server's answer, so manages_ is settled before the thread starts.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_change_window_attributes_checked(connection_, root_, XCB_CW_EVENT_MASK, &mask));
    manages_ = error == nullptr;
    std::free(error);
    if (manages_)
        thread_ = std::thread([this] { serve(); });
}

SlowWindowManager::~SlowWindowManager()
{
    stop_ = true;
    // The thread uses the connection until it ends, so the join comes before the disconnect.
    // Without a thread there is nothing to join.
    if (thread_.joinable())
        thread_.join();
    xcb_disconnect(connection_);
}

void SlowWindowManager::serve()
{
    xcb_connection_t* c = connection_;
    std::deque<Held> held;
    std::map<xcb_window_t, Framed> clients;
    while (!stop_ && !xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            Held h;
            // A window is framed at once; its frame and every move wait.
            h.due = (event->response_type & 0x7f) == XCB_MAP_REQUEST ? Clock::now() : Clock::now() + delay_;
            h.event.reset(event);
            held.push_back(std::move(h));
        }
        // Map requests, due at once, overtake waiting moves; entries due at the same time keep
        // their order of arrival.
        std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.due < b.due; });
        while (!held.empty() && held.front().due <= Clock::now()) {
            Held h = std::move(held.front());
            held.pop_front();
            if (h.placeFrameOf) {
                // Uses the geometry as it stands now. With a delay of 100 ms, a move requested at
                // 0 and a map at 50: the move changes asked at 100, and the frame goes there at
                // 150.
                Framed& framed = clients[h.placeFrameOf];
                place(c, framed.frame, framed.asked);
                framed.placed = true;
                continue;
            }
            // The top bit marks events sent by another client. An X error has type 0, matches
            // neither branch below and is freed with h.
            const std::uint8_t type = h.event->response_type & 0x7f;
            if (type == XCB_MAP_REQUEST) {
                const xcb_window_t client = reinterpret_cast<xcb_map_request_event_t*>(h.event.get())->window;
                Framed& framed = clients[client];
                if (!framed.frame) {
                    // Must be read before the reparenting, which puts the client at 0,0 inside its
                    // frame.
                    framed.asked = geometryOf(c, client);
                    framed.frame = xcb_generate_id(c);
                    xcb_create_window(c, XCB_COPY_FROM_PARENT, framed.frame, root_, 0, 0, 1, 1, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
                    xcb_reparent_window(c, client, framed.frame, 0, 0);
                    Held later;
                    later.due = Clock::now() + delay_;
                    later.placeFrameOf = client;
                    held.push_back(std::move(later));
                }
                xcb_map_window(c, client);
                xcb_map_window(c, framed.frame);
                if (tellsFramedPlace_)
                    tellPlace(c, client, {0, 0, framed.asked.width, framed.asked.height});
            } else if (type == XCB_CONFIGURE_REQUEST) {
                const auto* request = reinterpret_cast<xcb_configure_request_event_t*>(h.event.get());
                const auto found = clients.find(request->window);
                // A framed client's real position is relative to its frame, so fields the request
                // leaves out come from asked. Asked 100,80 400×300 with only a width of 500 gives
                // 100,80 500×300.
                Geometry g = found != clients.end() ? found->second.asked : geometryOf(c, request->window);
                const std::uint16_t mask = request->value_mask;
                g.x = mask & XCB_CONFIG_WINDOW_X ? request->x : g.x;
                g.y = mask & XCB_CONFIG_WINDOW_Y ? request->y : g.y;
                g.width = mask & XCB_CONFIG_WINDOW_WIDTH ? request->width : g.width;
                g.height = mask & XCB_CONFIG_WINDOW_HEIGHT ? request->height : g.height;
                if (found == clients.end()) {
                    place(c, request->window, g);
                    continue;
                }
                found->second.asked = g;
                place(c, request->window, {0, 0, g.width, g.height});
                // Before the delayed placement the frame stays put; that placement will read the
                // new asked.
                if (found->second.placed)
                    place(c, found->second.frame, g);
            }
        }
        // Requests are only buffered until here; unflushed, they would wait out the sleep below.
        xcb_flush(c);
        // Wake for the next request, the next one due, or to look at stop_.
        int timeoutMs = 50;
        if (!held.empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(held.front().due - Clock::now());
            // The cast drops fractions, so one is added to avoid waking too early: 12.4 ms left
            // waits 13. Overdue entries give 0.
            timeoutMs = std::clamp(int(left.count()) + 1, 0, timeoutMs);
        }
        pollfd wake{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&wake, 1, timeoutMs);
    }
}
