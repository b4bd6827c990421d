#pragma once

// Events of the test's own X connection, waited for the way the server sends them.
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qx::testsupport {

using Event = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

// The next event of `type` on `c`, skipping others; null after a generous bound.
inline Event nextEvent(xcb_connection_t* c, std::uint8_t type)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            Event event(e, &std::free);
            if ((e->response_type & 0x7F) == type)
                return event;
        }
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, 100);
    }
    return Event(nullptr, &std::free);
}

} // namespace qx::testsupport
