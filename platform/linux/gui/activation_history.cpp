#include "platform/linux/gui/activation_history.h"

#include "platform/linux/gui/app_connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qx::platform {

namespace {

bool ourWindow(xcb_window_t id)
{
    if (id == 0)
        return false;
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.cbegin(), windows.cend(),
        [id](const QWindow* window) { return window->handle() && xcb_window_t(window->winId()) == id; });
}

} // namespace

ActivationHistory& ActivationHistory::instance()
{
    static ActivationHistory history;
    return history;
}

ActivationHistory::ActivationHistory()
{
    xcb_connection_t* c = appConnection();
    if (!c)
        return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    constexpr char name[] = "_NET_ACTIVE_WINDOW";
    if (auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr)) {
        activeAtom_ = atom->atom;
        std::free(atom);
    }
    // Property changes of the root come to this connection too, beside what Qt asked for.
    if (auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr)) {
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
        std::free(attributes);
    }
    readActive(c);
    qGuiApp->installNativeEventFilter(this);
}

void ActivationHistory::readActive(xcb_connection_t* c)
{
    if (activeAtom_ == 0)
        return;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!reply)
        return;
    xcb_window_t id = 0;
    if (reply->type == XCB_ATOM_WINDOW && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&id, xcb_get_property_value(reply), sizeof id);
    std::free(reply);
    // None between two windows (the manager unfocused one before it focused the next) is no window.
    if (id == 0 || id == current_.id)
        return;
    managerSays_ = true;
    previous_ = current_;
    current_ = {id, ourWindow(id)};
}

void ActivationHistory::focusIn(xcb_window_t window, std::uint8_t mode)
{
    focused_ = window;
    if (mode == XCB_NOTIFY_MODE_UNGRAB) {
        // A grab ended (our own pop-up menu's): the focus never left the window.
        fromOurs_ = true;
    } else if (managerSays_) {
        // The manager names the new window after it has focused it: the one
        // that lost the activation is the active one, or the one before when
        // the manager has named the new one already.
        fromOurs_ = (current_.id == window ? previous_ : current_).ours;
    } else {
        // Qt moves its focus on once the events are through: still another of ours, or none.
        fromOurs_ = QGuiApplication::focusWindow() != nullptr;
    }
}

bool ActivationHistory::cameFromOurs(xcb_window_t window) const
{
    return window == focused_ && fromOurs_;
}

bool ActivationHistory::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (property->window == root_ && property->atom == activeAtom_)
            if (xcb_connection_t* c = appConnection())
                readActive(c);
        break;
    }
    case XCB_FOCUS_IN: {
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // Focus passing to a window beneath the pointer, or within the window, is no activation.
        if (focus->detail != XCB_NOTIFY_DETAIL_POINTER && focus->detail != XCB_NOTIFY_DETAIL_INFERIOR)
            focusIn(focus->event, focus->mode);
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace qx::platform
