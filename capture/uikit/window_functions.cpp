#include "capture/uikit/window_functions.h"

#include "qx/platform/window_style.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

#include <mutex>

namespace qx::win {

namespace {

// Window properties that mark a styled window, as the re-application passes find them.
constexpr char backdropProperty[] = "Quillet.Backdrop";
constexpr char cornerProperty[] = "Quillet.CornerStyle";
constexpr char shadowProperty[] = "Quillet.Shadow";

std::mutex propertyLock;
bool roundedSwitch = true;
int currentBackdropMode = 0;

platform::WindowHandle handleOf(QWindow* window)
{
    return static_cast<platform::WindowHandle>(window->winId());
}

// Under the property lock.
void applyCornerPreference(QWindow* window, int value)
{
    if (!roundedSwitch || !isWindows11() || window->property(shadowProperty).toInt() == 3)
        value = 1;
    platform::setWindowCornerPreference(handleOf(window), static_cast<platform::CornerPreference>(value));
}

void applyBackdrop(QWindow* window)
{
    platform::setWindowBackdrop(handleOf(window),
        currentBackdropMode == 1 ? platform::Backdrop::TransientWindow : platform::Backdrop::MainWindow);
}

} // namespace

void styleFramelessWindow(QWindow* window, bool backdrop)
{
    if (!window)
        return;
    window->setFlag(Qt::FramelessWindowHint, true);
    {
        std::lock_guard lock(propertyLock);
        window->setProperty(cornerProperty, 2);
        applyCornerPreference(window, 2);
    }
    if (backdrop && systemBackdropAvailable()) {
        window->setProperty(backdropProperty, 1);
        applyBackdrop(window);
    } else {
        window->setProperty(backdropProperty, QVariant());
        platform::setWindowBackdrop(handleOf(window), platform::Backdrop::None);
    }
    if (window->icon().isNull())
        window->setIcon(QGuiApplication::windowIcon());
}

void setShadow(QWindow* window, int kind)
{
    if (!window)
        return;
    std::lock_guard lock(propertyLock);
    window->setProperty(shadowProperty, kind > 0 ? QVariant(kind + 1) : QVariant());
    const QVariant corner = window->property(cornerProperty);
    applyCornerPreference(window, corner.isValid() ? corner.toInt() : 2);
}

void setCornerStyle(QWindow* window, int style)
{
    if (!window)
        return;
    std::lock_guard lock(propertyLock);
    window->setProperty(cornerProperty, style + 2);
    applyCornerPreference(window, style + 2);
}

bool setRoundedCorners(bool on)
{
    std::lock_guard lock(propertyLock);
    if (roundedSwitch == on)
        return false;
    roundedSwitch = on;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const int corner = window->property(cornerProperty).toInt();
        if (corner == 2 || corner == 3)
            applyCornerPreference(window, corner);
    }
    return true;
}

bool roundedCorners()
{
    std::lock_guard lock(propertyLock);
    return roundedSwitch;
}

bool roundedCornersFor(int kind)
{
    return isWindows11() && (kind == 0 || (kind == 1 && roundedCorners()));
}

void setBackdropMode(int mode)
{
    if (currentBackdropMode == mode)
        return;
    currentBackdropMode = mode;
    if (!systemBackdropAvailable())
        return;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->property(backdropProperty).isValid())
            applyBackdrop(window);
    }
}

int backdropMode()
{
    return currentBackdropMode;
}

bool systemBackdropAvailable()
{
    return platform::systemBackdropAvailable();
}

bool transparencyEnabled()
{
    return !platform::highContrast() && platform::transparencyEffects();
}

bool isWindows11()
{
    return platform::systemRoundsWindows();
}

void setDarkTitleBar(QWindow* window, bool dark)
{
    if (window)
        platform::setWindowDarkTitleBar(handleOf(window), dark);
}

void syncDarkTitleBarOnShow(QWindow* window)
{
    if (!window)
        return;
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (visible)
            setDarkTitleBar(window, platform::appsUseDarkTheme().value_or(false));
    });
}

void setDarkMenus(bool dark)
{
    platform::setDarkMenus(dark);
}

void cloak(QWindow* window, bool on)
{
    if (window)
        window->setOpacity(on ? 0.0 : 1.0);
}

bool drawsActive(QWindow* window, bool active)
{
    if (active)
        return true;
    return currentBackdropMode == 1 && window && window->property(backdropProperty).isValid() && transparencyEnabled();
}

BringResult bringToFront(QWindow* window)
{
    if (!window || !window->winId())
        return NotBrought;
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    if (!window->isVisible())
        window->show();
    if (QGuiApplication::focusWindow() == window)
        return AlreadyInFront;
    window->raise();
    window->requestActivate();
    return Brought;
}

bool modifierKeyDown()
{
    return QGuiApplication::queryKeyboardModifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

void moveToScreenAt(QWindow* window, QPoint point)
{
    if (!window)
        return;
    QScreen* target = QGuiApplication::screenAt(point);
    if (!target || target == window->screen())
        return;
    window->setScreen(target);
    window->setPosition(target->availableGeometry().topLeft());
}

} // namespace qx::win
