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

// The arrival of that window among the last ones, or their end.
template <typename Arrivals> auto arrivalOf(Arrivals& arrivals, xcb_window_t window)
{
    return std::find_if(arrivals.begin(), arrivals.end(), [window](const auto& a) { return a.window == window; });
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
    othersSince_ = othersSince_ || !current_.ours;
}

void ActivationHistory::focusIn(xcb_window_t window, std::uint8_t mode)
{
    bool fromOurs = false;
    if (mode == XCB_NOTIFY_MODE_UNGRAB) {
        // A grab ended (our own pop-up menu's): the focus never left the window.
        fromOurs = true;
    } else if (managerSays_ && current_.id != window) {
        // The manager names the new window after it has focused it: the one
        // that lost the activation is the active one.
        fromOurs = current_.ours;
    } else if (managerSays_) {
        // The manager names the window already: it named it before it
        // focused it, after the one before; or it never named another, and
        // the focus went to windows of ours it does not manage (a menu) and
        // came back from the last of them.
        const xcb_window_t before = arrivals_.front().window;
        fromOurs = previous_.ours || (before != 0 && before != window && !othersSince_);
    } else {
        // Qt moves its focus on once the events are through: still another of ours, or none.
        fromOurs = QGuiApplication::focusWindow() != nullptr;
    }
    auto last = arrivalOf(arrivals_, window);
    if (last == arrivals_.end())
        last = arrivals_.end() - 1;
    std::move_backward(arrivals_.begin(), last, last + 1);
    arrivals_.front() = {window, fromOurs};
    othersSince_ = false;
}

bool ActivationHistory::cameFromOurs(xcb_window_t window) const
{
    const auto arrival = arrivalOf(arrivals_, window);
    return window != 0 && arrival != arrivals_.end() && arrival->fromOurs;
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
