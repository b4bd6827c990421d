/*
 * Remembers a window's styling and puts it on again when Qt replaces the native window underneath.
 * Callers get the keeper from styleKeeper, set its public flags and call applyAll; later the event
 * filter compares native handles and calls applyAll itself.
 */
#include "capture/uikit/frameless_style_keeper.h"

#include "capture/uikit/window_functions.h"

#include <QtGui/QPlatformSurfaceEvent>

#include <utility>

namespace qx::win {

namespace {

constexpr char keeperName[] = "__qx_framelessStyleKeeper";

} // namespace

FramelessStyleKeeper::FramelessStyleKeeper(QWindow* window)
    : QObject(window)
    , window_(window)
{
    setObjectName(QLatin1String(keeperName));
    window->installEventFilter(this);
    // A new screen may have another pixel ratio: the icons are made for it again.
    connect(window, &QWindow::screenChanged, this, [this] {
        // winId() would create a native window where there is none, hence the check of handle()
        // first.
        if (iconsWanted && !applying_ && window_->handle())
            setWindowIcon(window_, static_cast<std::uintptr_t>(window_->winId()), 0);
    });
}

void FramelessStyleKeeper::applyAll()
{
    // winId() and the styling calls can raise surface events that come back to eventFilter; the
    // flag stops it from starting over. Restoring the former value keeps a nested call from
    // clearing it early.
    const bool wasApplying = std::exchange(applying_, true);
    lastHandle_ = static_cast<std::uintptr_t>(window_->winId());
    if (framelessWanted)
        applyFrameless(window_, backdropWanted);
    if (darkTitleBarSet)
        applyDarkTitleBar(window_, darkTitleBar);
    if (iconsWanted)
        setWindowIcon(window_, lastHandle_, 0);
    applying_ = wasApplying;
}

bool FramelessStyleKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    if (event->type() == QEvent::PlatformSurface) {
        const auto type = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        // The system may give a new window the old handle's number; with 0 here it still counts as
        // new.
        if (type == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            lastHandle_ = 0;
        else if (!applying_ && window_->handle() && static_cast<std::uintptr_t>(window_->winId()) != lastHandle_)
            applyAll();
    }
    return false;
}

FramelessStyleKeeper* styleKeeper(QWindow* window, bool create)
{
    if (!window)
        return nullptr;
    auto* keeper = window->findChild<FramelessStyleKeeper*>(QLatin1String(keeperName), Qt::FindDirectChildrenOnly);
    if (!keeper && create)
        keeper = new FramelessStyleKeeper(window);
    return keeper;
}

} // namespace qx::win
