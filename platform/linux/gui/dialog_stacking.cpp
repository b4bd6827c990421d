#include "platform/linux/gui/dialog_stacking.h"

#include "qx/platform/window_list.h"
#include "qx/platform/window_stacking.h"

#include <QGuiApplication>

#include <algorithm>

namespace qx::platform {

bool unmanagedWindow(const QWindow& window)
{
    const Qt::WindowFlags flags = window.flags();
    const Qt::WindowType type = window.type();
    return flags.testAnyFlags(Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint) || type == Qt::Popup
        || type == Qt::ToolTip;
}

DialogStacking::DialogStacking(QWindow& dialog)
    : dialog_(&dialog)
{
    // Our windows may raise themselves while the dialog is open.
    timer_.setInterval(150);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { restack(); });
    QObject::connect(&dialog, &QWindow::visibleChanged, &timer_, [this](bool visible) {
        raised_ = false;
        if (visible) {
            timer_.start();
            restack();
        } else {
            timer_.stop();
        }
    });
    if (dialog.isVisible()) {
        timer_.start();
        restack();
    }
}

DialogStacking::DialogStacking(WindowId owner)
    : owner_(owner)
{
    timer_.setInterval(150);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { restack(); });
    timer_.start();
}

WindowId DialogStacking::shownDialog()
{
    if (!owner_)
        return dialog_ && dialog_->isExposed() ? WindowId(dialog_->winId()) : 0;
    WindowId found = 0;
    for (const TopLevelWindow& window : listTopLevelWindows())
        if (window.owner == owner_ && window.mapped) {
            found = window.id; // the front-most
            break;
        }
    // The next dialog is raised and given the focus anew.
    if (found != foreign_)
        raised_ = false;
    foreign_ = found;
    return found;
}

void DialogStacking::restack()
{
    const WindowId id = shownDialog();
    if (id == 0)
        return;
    const WindowId frame = topLevelOf(id);
    // A manager frames a new window a moment after it is mapped.
    if (frame == 0 || (frame == id && windowManagerRunning()))
        return;
    // Given the focus once it is on the screen, and again whenever a click
    // brought one of our windows it blocks in front of it.
    if (!raised_ || blockedWindowInFront(id)) {
        raised_ = true;
        keepAbove(id);
        activateWindow(id);
    }
    // Our unmanaged windows go just below the dialog only once the manager
    // has it over every window it stacks: they stay over all the others, as
    // they were, and are never put under a window kept above.
    if (!aboveEveryManagedWindow(id))
        return;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window == dialog_ || !window->isVisible() || !window->handle() || !unmanagedWindow(*window))
            continue;
        stackBelowIfAbove(WindowId(window->winId()), id);
    }
}

bool DialogStacking::blockedWindowInFront(WindowId dialog) const
{
    const WindowId front = foregroundWindow();
    if (front == 0 || front == dialog)
        return false;
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.cbegin(), windows.cend(), [&](QWindow* window) {
        // Another dialog (a question it asks) is no window it blocks.
        return window != dialog_ && window->modality() == Qt::NonModal && window->isVisible() && window->handle()
            && WindowId(window->winId()) == front;
    });
}

} // namespace qx::platform
