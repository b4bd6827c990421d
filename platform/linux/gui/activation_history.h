#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <array>

namespace qx::platform {

// Which window had the activation before one of ours got it, so that a window
// can tell a return from its own menu, dialog or editor from a visit from
// another program. It follows, on the application's connection, the focus
// events of our windows and the window manager's _NET_ACTIVE_WINDOW; without
// a manager, which of our windows Qt had focused.
class ActivationHistory final : public QAbstractNativeEventFilter {
public:
    // The one history of the process, watching from its first use on.
    static ActivationHistory& instance();

    // After a FocusIn of `window`: whether the window that lost the
    // activation to it, at the window's last FocusIn from the X server,
    // belongs to this process. Qt may hand the window its FocusIn after the
    // server has moved the focus on (a menu's grab ends and a prompt opens).
    bool cameFromOurs(xcb_window_t window) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Active {
        xcb_window_t id = 0;
        bool ours = false;
    };
    // Where the focus came from when it came to a window.
    struct Arrival {
        xcb_window_t window = 0;
        bool fromOurs = false;
    };

    ActivationHistory();
    void readActive(xcb_connection_t* c);
    void focusIn(xcb_window_t window, std::uint8_t mode);

    xcb_window_t root_ = 0;
    xcb_atom_t activeAtom_ = 0;
    bool managerSays_ = false; // a window manager has published the active window
    Active current_, previous_; // the manager's last two active windows, None passed over
    bool othersSince_ = false; // the manager has named another program's window since the last FocusIn
    std::array<Arrival, 8> arrivals_{}; // the last FocusIns, one a window, the newest first
};

} // namespace qx::platform
