#pragma once

#include "qx/platform/window.h"

#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace qx::platform {

// Keeps a dialog above every other window of ours while it is shown: in the
// window manager's above layer over the topmost ones, and our override-
// redirect windows (overlays, surfaces), which no manager stacks, put just
// below it. Gives the dialog the focus once it is on the screen.
class DialogStacking {
public:
    // A dialog of ours.
    explicit DialogStacking(QWindow& dialog);
    // The desktop's own dialog, another program's window: the shown window
    // that names `owner` (ours) its transient owner, once there is one.
    explicit DialogStacking(WindowId owner);

private:
    void restack();
    // The dialog's window while it is on the screen; 0 before and after.
    WindowId shownDialog();
    // Whether the active window is another shown window of ours that the dialog blocks.
    bool blockedWindowInFront(WindowId dialog) const;

    QPointer<QWindow> dialog_;
    WindowId owner_ = 0;
    WindowId foreign_ = 0;
    QTimer timer_;
    bool raised_ = false;
};

// Whether no window manager stacks the window (override-redirect on X).
bool unmanagedWindow(const QWindow& window);

} // namespace qx::platform
