#pragma once

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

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

    // After the X server's FocusIn of `window`: whether the window that lost
    // the activation to it belongs to this process.
    bool cameFromOurs(xcb_window_t window) const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Active {
        xcb_window_t id = 0;
        bool ours = false;
    };

    ActivationHistory();
    void readActive(xcb_connection_t* c);
    void focusIn(xcb_window_t window, std::uint8_t mode);

    xcb_window_t root_ = 0;
    xcb_atom_t activeAtom_ = 0;
    bool managerSays_ = false; // a window manager has published the active window
    Active current_, previous_; // the manager's last two active windows, None passed over
    xcb_window_t focused_ = 0; // the window of the last FocusIn, and where its focus came from
    bool fromOurs_ = false;
};

} // namespace qx::platform
