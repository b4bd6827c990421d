/*
 * Styles the program's Qt windows, brings them to the front and talks to the X server where Qt has
 * no call for it. A styling request is stored as a dynamic property on the window, in its
 * FramelessStyleKeeper or in both, and then applied through the platform layer, so that a later
 * change of the rounding switch or the backdrop mode can walk the top-level windows and apply it
 * again. Bringing a window forward first clears away pop-ups and shell windows with Esc, then asks
 * for activation and polls for the result while events keep running. The direct X11 calls borrow
 * Qt's own connection and do nothing when there is none.
 */
#include "capture/uikit/window_functions.h"

#include "capture/settings/process_info.h"
#include "capture/uikit/frameless_style_keeper.h"
#include "qx/platform/input_grab.h"
#include "qx/platform/overlay_window.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"
#include "qx/platform/window_style.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace qx::win {

namespace {

// Window properties that mark a styled window, as the re-application passes find them.
constexpr char backdropProperty[] = "Quillet.Backdrop";
// Holds the preference asked for, even while applyCornerPreference puts 1 in its place, so the
// wish survives a switch-off.
constexpr char cornerProperty[] = "Quillet.CornerStyle";
// Holds the shadow kind plus one, and is absent for kind 0 or less.
constexpr char shadowProperty[] = "Quillet.Shadow";

// Guards roundedSwitch and keeps the writing of a corner or shadow property together with applying
// it. The mutex is not recursive, so code that holds it must read roundedSwitch directly; calling
// roundedCorners() there would deadlock.
std::mutex propertyLock;
bool roundedSwitch = true;
int currentBackdropMode = 0;

// winId() creates the native window if there is none yet, so even a plain lookup through here can
// have that effect.
platform::WindowHandle handleOf(QWindow* window)
{
    return static_cast<platform::WindowHandle>(window->winId());
}

// Under the property lock.
void applyCornerPreference(QWindow* window, int value)
{
    // Three things force the value 1: the switch is off, the system does not round windows, or the
    // shadow property is 3, which setShadow writes for kind 2. A missing shadow property reads as
    // 0 and forces nothing.
    if (!roundedSwitch || !isWindows11() || window->property(shadowProperty).toInt() == 3)
        value = 1;
    platform::setWindowCornerPreference(handleOf(window), static_cast<platform::CornerPreference>(value));
}

// Reads the mode from currentBackdropMode, so a new mode must be stored before this is called.
void applyBackdrop(QWindow* window)
{
    platform::setWindowBackdrop(handleOf(window),
        currentBackdropMode == 1 ? platform::Backdrop::TransientWindow : platform::Backdrop::MainWindow);
}

// Null without an application object or when Qt does not run on X11, so callers check it. The
// connection belongs to Qt and must not be closed here.
xcb_connection_t* xcbConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create the atom if it does not exist. Waiting for the reply is a
    // round trip on each call, as nothing is cached.
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

bool overrideRedirect(xcb_connection_t* c, NativeHandle handle)
{
    xcb_get_window_attributes_reply_t* reply
        = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(handle)), nullptr);
    // A window that is already gone gives no reply and counts as managed.
    const bool unmanaged = reply && reply->override_redirect;
    std::free(reply);
    return unmanaged;
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, NativeHandle handle, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, static_cast<xcb_window_t>(handle), property, XCB_ATOM_CARDINAL, 0, 1 << 20), nullptr);
    std::vector<std::uint32_t> values;
    // A missing property comes back with format 0 and leaves the list empty. The value length is
    // in bytes, hence the division by 4: 4104 bytes are 1026 values.
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

void setCardinals(
    xcb_connection_t* c, NativeHandle handle, xcb_atom_t property, const std::vector<std::uint32_t>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(handle), property, XCB_ATOM_CARDINAL, 32,
        static_cast<std::uint32_t>(values.size()), values.data());
    // xcb only buffers requests; without the flush the change could sit unsent until something
    // else uses the connection.
    xcb_flush(c);
}

// An icon entry of _NET_WM_ICON: width, height, then ARGB pixels row by row.
void appendIcon(std::vector<std::uint32_t>& data, const QIcon& icon, int side)
{
    // pixmap() may return another size than asked for, so the image is scaled to exactly side by
    // side. A side of 32 then appends 2 + 32 * 32 = 1026 values.
    const QImage image
        = icon.pixmap(QSize(side, side)).toImage().scaled(side, side).convertToFormat(QImage::Format_ARGB32);
    data.push_back(static_cast<std::uint32_t>(image.width()));
    data.push_back(static_cast<std::uint32_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        data.insert(data.end(), row, row + image.width());
    }
}

// Waits until the condition holds or the time is up, keeping the events moving; true when it held.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once even with a timeout of
    // 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // User input stays queued, but timers, repaints and other events are handled here, so
        // other code of the program can run in the middle of any function that waits.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(10);
    }
    return true;
}

bool isForeground(QWindow* window)
{
    return platform::foregroundWindow() == static_cast<platform::WindowId>(window->winId());
}

// Another client holds the keyboard or the pointer: a menu or a panel's
// pop-up stands in front, whatever window has the focus.
bool popupHoldsInput()
{
    return platform::keyboardGrabbedElsewhere() || platform::pointerGrabbedElsewhere();
}

// Closes a shell host or a pop-up in front with at most three Esc presses;
// a pop-up gets them once no modifier is held, so that they stay plain Esc.
void closeShellHostInFront()
{
    QElapsedTimer clock;
    clock.start();
    int presses = 0;
    bool popup = popupHoldsInput();
    // Each round sends one Esc, as nested menus may close one level at a time. With a pop-up a
    // round can wait 1500 + 300 ms, so three rounds take up to about 5.4 s; with a shell host in
    // front the limit is about 0.9 s.
    while (presses < 3 && (popup || isShellHostWindow(platform::foregroundWindow()))) {
        const platform::WindowId front = platform::foregroundWindow();
        // The wait is bounded and its result is not used: after 1.5 s the press goes out in any
        // case.
        if (popup)
            waitUntil([] { return !modifierKeyDown(); }, 1500);
        sendEscape();
        ++presses;
        // A pop-up can hold a grab without being the foreground window, so its end shows in the
        // released grab; a shell host's end shows in a changed foreground window.
        if (popup)
            waitUntil([] { return !popupHoldsInput(); }, 300);
        else
            waitUntil([front] { return platform::foregroundWindow() != front; }, 300);
        // Asked again each round, because closing a pop-up can uncover a shell host and the loop
        // then has to go on by the other test.
        popup = popupHoldsInput();
    }
    const platform::WindowId front = platform::foregroundWindow();
    if (popup) {
        qWarning(
            "A pop-up still holds the input after %d Esc, %lld ms", presses, static_cast<long long>(clock.elapsed()));
    } else if (presses > 0 && isShellHostWindow(front)) {
        qWarning("%s still in front after %d Esc, %lld ms", qPrintable(describeWindow(front)), presses,
            static_cast<long long>(clock.elapsed()));
    }
}

// Closes an explorer pop-up in front with Esc, once no modifier is held.
void closeExplorerFlyoutInFront()
{
    const platform::WindowId front = platform::foregroundWindow();
    if (!isExplorerFlyout(front))
        return;
    // Taken before the Esc, since the window may no longer exist when the warning is written.
    const QString what = QStringLiteral("%1, band %2").arg(describeWindow(front)).arg(windowBand(front));
    QElapsedTimer clock;
    clock.start();
    // An Esc sent while a modifier is held would be read as a shortcut.
    waitUntil([] { return !modifierKeyDown(); }, 1500);
    // Events ran during the wait, so another window may have come to the front, and the Esc would
    // go to that one. If a modifier is still held after 1.5 s, no Esc is sent at all.
    if (platform::foregroundWindow() != front || modifierKeyDown())
        return;
    sendEscape();
    if (!waitUntil([front] { return platform::foregroundWindow() != front; }, 2000)) {
        qWarning("%s still in front %lld ms after it was to be closed with Esc", qPrintable(what),
            static_cast<long long>(clock.elapsed()));
    }
}

} // namespace

// Applies the style at once to the native window, creating it if needed, and resets the corner
// preference to 2 whatever setCornerStyle stored before. It leaves the keeper alone;
// styleFramelessWindow is the call that records the wish there.
void applyFrameless(QWindow* window, bool backdrop)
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
        // The property is the mark by which setBackdropMode and drawsActive find windows with a
        // backdrop, so it is set only when the system can show one.
        window->setProperty(backdropProperty, 1);
        applyBackdrop(window);
    } else {
        // An invalid QVariant removes a dynamic property, which takes the mark away again.
        window->setProperty(backdropProperty, QVariant());
        platform::setWindowBackdrop(handleOf(window), platform::Backdrop::None);
    }
}

void styleFramelessWindow(QWindow* window, bool backdrop)
{
    FramelessStyleKeeper* keeper = styleKeeper(window, true);
    if (!keeper)
        return;
    // The wishes must be in the keeper before winId() is called below, because that call may
    // create the native window and so apply them.
    keeper->framelessWanted = true;
    keeper->backdropWanted = backdrop;
    keeper->iconsWanted = true;
    // Asking for the id makes the native window when there is none; its creation applies everything.
    if (static_cast<std::uintptr_t>(window->winId()) != keeper->lastHandle())
        keeper->applyAll();
}

void setShadow(QWindow* window, int kind)
{
    if (!window)
        return;
    styleKeeper(window, true)->shadowKind = kind;
    std::lock_guard lock(propertyLock);
    // Kind 1 is stored as 2 and kind 2 as 3, the value that makes applyCornerPreference give up
    // rounding. That is why the corners are applied again right after, with 2 for a window that
    // has no stored preference.
    window->setProperty(shadowProperty, kind > 0 ? QVariant(kind + 1) : QVariant());
    const QVariant corner = window->property(cornerProperty);
    applyCornerPreference(window, corner.isValid() ? corner.toInt() : 2);
}

void setCornerStyle(QWindow* window, int style)
{
    if (!window)
        return;
    std::lock_guard lock(propertyLock);
    // Style 0 becomes preference 2 and style 1 becomes 3, the two values that setRoundedCorners
    // applies again.
    window->setProperty(cornerProperty, style + 2);
    applyCornerPreference(window, style + 2);
}

// Returns true only if the switch changed, so a caller can skip follow-up work otherwise.
bool setRoundedCorners(bool on)
{
    std::lock_guard lock(propertyLock);
    if (roundedSwitch == on)
        return false;
    roundedSwitch = on;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const int corner = window->property(cornerProperty).toInt();
        // A window never given a preference reads as 0 and is left alone. A stored 1 is skipped
        // too, as it gives the same result with the switch on or off.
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
    // Kind 0 ignores the user switch, kind 1 follows it, and other kinds are never rounded. Takes
    // the property lock through roundedCorners(), so it must not be called with the lock held.
    return isWindows11() && (kind == 0 || (kind == 1 && roundedCorners()));
}

void setBackdropMode(int mode)
{
    if (currentBackdropMode == mode)
        return;
    // Stored even when no backdrop is available, so that backdropMode() answers the chosen mode,
    // and before the loop, because applyBackdrop reads it.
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
    // Despite the name this asks for an ability, whether the system rounds windows, and not for a
    // version.
    return platform::systemRoundsWindows();
}

void applyDarkTitleBar(QWindow* window, bool dark)
{
    if (window)
        platform::setWindowDarkTitleBar(handleOf(window), dark);
}

void setDarkTitleBar(QWindow* window, bool dark)
{
    FramelessStyleKeeper* keeper = styleKeeper(window, true);
    if (!keeper)
        return;
    keeper->darkTitleBar = dark;
    // A second field, so that a requested false can be told from no request at all.
    keeper->darkTitleBarSet = true;
    // A handle the keeper has not seen yet gets the whole style; on a known one only the title bar
    // is changed.
    if (static_cast<std::uintptr_t>(window->winId()) != keeper->lastHandle())
        keeper->applyAll();
    else
        applyDarkTitleBar(window, dark);
}

void syncDarkTitleBarOnShow(QWindow* window)
{
    if (!window)
        return;
    // The theme is read at each show, so a window hidden during a theme change catches up; an
    // unknown theme counts as light. The connection ends with the window, but each call adds
    // another one, so call this once per window.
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
    // An empty shape hides the window without a compositor; opacity serves a
    // window the shape cannot reach yet.
    if (window && !qx::platform::overlay::cloak(window, on))
        window->setOpacity(on ? 0.0 : 1.0);
}

bool drawsActive(QWindow* window, bool active)
{
    if (active)
        return true;
    // An inactive window is still drawn as active when it has a backdrop, the mode is 1 and
    // transparency is on. With any of these missing the real state counts.
    return currentBackdropMode == 1 && window && window->property(backdropProperty).isValid() && transparencyEnabled();
}

void disableTransitions(QWindow* window)
{
    xcb_connection_t* c = xcbConnection();
    if (!window || !c)
        return;
    // A hint that KWin reads; it covers only the closing animation, and other window managers may
    // ignore it.
    setCardinals(c, handleOf(window), atom(c, "_KDE_NET_WM_SKIP_CLOSE_ANIMATION"), {1});
}

// Blocks while it waits, with events running, so the caller must be ready for other code to run
// before it returns. AlreadyInFront means that no Esc was sent and no activation was requested.
BringResult bringToFront(QWindow* window, bool skipShellEsc)
{
    if (!window || !window->winId())
        return NotBrought;
    // Only the minimized bit is cleared, so a window that was maximized before comes back
    // maximized.
    if (window->windowStates() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    if (!window->isVisible())
        window->show();
    // Having the focus is not enough: a menu of another program may still stand in front while it
    // holds a grab. With skipShellEsc that case is accepted as it is.
    if (isForeground(window) && (skipShellEsc || !popupHoldsInput()))
        return AlreadyInFront;
    if (!skipShellEsc)
        closeShellHostInFront();
    // Runs with skipShellEsc too; that flag holds back only the step above.
    closeExplorerFlyoutInFront();
    // Nothing here keeps a program from taking the front: no input needs to be injected first.
    window->raise();
    // Only a request, which the window manager may delay or refuse, so success is judged by the
    // foreground window within the next 500 ms.
    window->requestActivate();
    if (xcb_connection_t* c = xcbConnection())
        xcb_flush(c);
    if (waitUntil([window] { return isForeground(window); }, 500))
        return Brought;
    qWarning(
        "Could not bring the window to the front over %s", qPrintable(describeWindow(platform::foregroundWindow())));
    return NotBrought;
}

int sendEscape()
{
    // A tap is a press and a release, so success counts as 2 events.
    return platform::tapKeysym(0xff1b /* XK_Escape */) == platform::error::success ? 2 : 0;
}

bool modifierKeyDown()
{
    // Asks for the present state of the keys. keyboardModifiers() would follow the events already
    // delivered, and waitUntil holds key events back.
    return QGuiApplication::queryKeyboardModifiers()
        & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// Gives 0 for no window, 1 for an ordinary one and 2 for one that stands above the others. An
// unmanaged window is 2 whatever its type; a managed one is judged by type, so a dock or tooltip
// is 2 as well.
int windowBand(NativeHandle handle)
{
    const std::optional<platform::WindowFacts> facts
        = handle ? platform::windowFacts(static_cast<platform::WindowId>(handle)) : std::nullopt;
    if (!facts)
        return 0;
    // A window the manager leaves alone stays above the managed ones.
    if (xcb_connection_t* c = xcbConnection(); c && overrideRedirect(c, handle))
        return 2;
    switch (facts->type) {
    case platform::WindowType::Dock:
    case platform::WindowType::Menu:
    case platform::WindowType::DropdownMenu:
    case platform::WindowType::PopupMenu:
    case platform::WindowType::Tooltip:
    case platform::WindowType::Notification:
    case platform::WindowType::Combo:
    case platform::WindowType::Dnd:
        return 2;
    default:
        return 1;
    }
}

QString describeWindow(NativeHandle handle)
{
    const std::optional<platform::WindowFacts> facts
        = handle ? platform::windowFacts(static_cast<platform::WindowId>(handle)) : std::nullopt;
    if (!facts)
        return QStringLiteral("no window");
    return QStringLiteral("%1 (%2)").arg(
        QString::fromStdString(facts->className), winfo::processImageName(facts->processId));
}

bool isShellHostWindow(NativeHandle handle)
{
    const std::optional<platform::WindowFacts> facts
        = handle ? platform::windowFacts(static_cast<platform::WindowId>(handle)) : std::nullopt;
    return facts && winfo::isShellHostProcess(winfo::processImageName(facts->processId));
}

bool isExplorerFlyout(NativeHandle handle)
{
    const std::optional<platform::WindowFacts> facts
        = handle ? platform::windowFacts(static_cast<platform::WindowId>(handle)) : std::nullopt;
    // An unmapped window cannot be in front, and band 1 leaves out ordinary windows of the same
    // process.
    if (!facts || !facts->mapped || windowBand(handle) < 2)
        return false;
    const QString className = QString::fromStdString(facts->className);
    // The process name is compared without regard to case, the class names exactly. The two
    // taskbar classes belong to the same process but are no pop-ups.
    return winfo::processImageName(facts->processId).compare(QLatin1String("explorer.exe"), Qt::CaseInsensitive) == 0
        && className != QLatin1String("Shell_TrayWnd") && className != QLatin1String("Shell_SecondaryTrayWnd");
}

void setWindowIcon(QWindow* window, NativeHandle handle, int dpi)
{
    xcb_connection_t* c = xcbConnection();
    if (!window || !handle || !c)
        return;
    const QIcon icon = QGuiApplication::windowIcon();
    // A window without an icon of its own answers the application's.
    if (icon.isNull() || window->icon().cacheKey() != icon.cacheKey())
        return;
    // With no DPI given it follows from the window's scale: a ratio of 1.5 gives 144 DPI and so
    // icons of 48 and 24 pixels. The integer division rounds down, and the lower bound of 1 keeps
    // a tiny DPI from asking for an empty image.
    if (dpi <= 0)
        dpi = qRound(96 * window->devicePixelRatio());
    // The big and the small icon of the system's metrics, 32 and 16 at 96 DPI.
    std::vector<std::uint32_t> data;
    appendIcon(data, icon, std::max(1, 32 * dpi / 96));
    appendIcon(data, icon, std::max(1, 16 * dpi / 96));
    const xcb_atom_t property = atom(c, "_NET_WM_ICON");
    // Writing a property notifies those who watch it even if the value is the same, so the current
    // one is read first and left alone when equal.
    if (cardinals(c, handle, property) != data)
        setCardinals(c, handle, property, data);
}

void moveToScreenAt(QWindow* window, QPoint point)
{
    if (!window)
        return;
    // The point only selects the screen; the window goes to the top left of that screen's
    // available area, not to the point. A point outside all screens changes nothing.
    QScreen* target = QGuiApplication::screenAt(point);
    if (!target || target == window->screen())
        return;
    window->setScreen(target);
    // On a desktop spanning several screens setScreen alone does not move the window, so the
    // position has to be set as well.
    window->setPosition(target->availableGeometry().topLeft());
}

void cancelSystemMove(QWindow* window)
{
    xcb_connection_t* c = xcbConnection();
    if (!window || !c)
        return;
    // Sent on the connection that asked for the move, so the manager reads it after the request.
    xcb_client_message_event_t event{};
    // The zeroed event leaves the pointer position and button at 0, as a cancel needs neither.
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window->winId());
    event.type = atom(c, "_NET_WM_MOVERESIZE");
    constexpr std::uint32_t cancel = 11, sourceApplication = 1;
    event.data.data32[2] = cancel;
    event.data.data32[4] = sourceApplication;
    // Goes to the root window with the substructure masks, which is where a window manager listens
    // for such requests; sent to the window itself it would not reach the manager.
    xcb_send_event(c, 0, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

} // namespace qx::win
