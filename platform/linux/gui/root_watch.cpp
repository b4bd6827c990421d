/*
 * Watches named properties of the root window over an X connection of its own and calls back with
 * the name of the one that changed. The constructor connects, interns the names, selects property
 * events on the root and ties a socket notifier to the connection; after that, incoming data leads
 * to drain(), which matches events against the interned atoms. The notifier's handler holds a
 * plain pointer to State, so State must outlive the notifier.
 */
#include "qx/platform/root_watch.h"

#include "../x11/display_connection.h"
#include "qx/platform/errors.h"

#include <QtCore/QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace qx::platform {

struct RootPropertyWatch::State {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::vector<std::pair<xcb_atom_t, std::string>> watched;
    Changed changed;
    std::unique_ptr<QSocketNotifier> notifier;
    // Starts as an error, so an early return from the constructor is reported by error() without
    // further code.
    int error = int(platform::error::invalidWindowHandle);

    ~State()
    {
        // The notifier goes first because it watches the descriptor that xcb_disconnect closes.
        notifier.reset();
        if (c)
            xcb_disconnect(c);
    }

    void drain()
    {
        // The queue is emptied completely, since the notifier sees only the socket and not events
        // xcb has already read from it.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                for (const auto& [atom, name] : watched) {
                    if (property->window == root && property->atom == atom) {
                        changed(name);
                        break;
                    }
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c)) {
            // A closed socket can keep reporting itself readable, which would call drain() over
            // and over.
            notifier->setEnabled(false);
            error = int(platform::error::invalidWindowHandle);
        }
    }
};

RootPropertyWatch::RootPropertyWatch(const std::vector<std::string>& properties, Changed changed)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.changed = std::move(changed);
    if (!std::getenv("DISPLAY") || !x11::connectToDisplay(&s.c, &s.root))
        return;
    for (const std::string& name : properties) {
        auto* reply = xcb_intern_atom_reply(
            s.c, xcb_intern_atom(s.c, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        if (reply)
            s.watched.emplace_back(reply->atom, name);
        std::free(reply);
    }
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(s.c, s.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(s.c);
    s.notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(s.c), QSocketNotifier::Read);
    QObject::connect(s.notifier.get(), &QSocketNotifier::activated, [state = state_.get()] { state->drain(); });
    s.error = 0;
}

RootPropertyWatch::~RootPropertyWatch() = default;

int RootPropertyWatch::error() const
{
    return state_->error;
}

} // namespace qx::platform
