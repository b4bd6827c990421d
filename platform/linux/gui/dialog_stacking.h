#pragma once

#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace qx::platform {

// Keeps a dialog of ours above every other window of ours while it is shown:
// in the window manager's above layer over the topmost ones, and our
// override-redirect windows (overlays, surfaces), which no manager stacks,
// put just below it. Gives the dialog the focus once it is on the screen.
class DialogStacking {
public:
    explicit DialogStacking(QWindow& dialog);

private:
    void restack();
    // Whether the active window is another shown window of ours that the dialog blocks.
    bool blockedWindowInFront() const;

    QPointer<QWindow> dialog_;
    QTimer timer_;
    bool raised_ = false;
};

// Whether no window manager stacks the window (override-redirect on X).
bool unmanagedWindow(const QWindow& window);

} // namespace qx::platform
