/*
 * Finds the window beneath a screen region and scrolls it one step at a time. Building a Target
 * looks up the top window at the region's centre, its deepest child and the owning program.
 * scrollStep then sends the wheel to a window, turns the wheel at the pointer, or hands over to
 * automation, and reports a status. Both wheel methods first wait for held keys to settle, using
 * settleSince in the Target. For pointer-based scrolling, parkCursor must first bring the pointer
 * into the region unless it is already there; restoreCursor or the destructor puts it back.
 */
#include "capture/longcapture/scroll_target.h"

#include "capture/longcapture/automation_scroll.h"

#include "qx/platform/clock.h"
#include "qx/platform/process.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window_list.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace qx::capture::scroll {

namespace {

constexpr std::uint64_t settleMs = 150;
constexpr int classNameRoom = 96;

std::optional<platform::PointerState> pointer()
{
    return platform::queryPointer();
}

// When the pointer state cannot be read, nothing counts as held, so a failed query does not block
// scrolling.
bool buttonsOrKeysHeld(bool withButtons)
{
    const auto state = pointer();
    if (!state)
        return false;
    const bool keys = state->shift || state->control || state->alt || state->super;
    return keys || (withButtons && (state->leftDown || state->middleDown || state->rightDown));
}

// The settle rule: a step waits until keys and buttons were released at
// least 150 ms ago.
bool settling(Target& target, bool withButtons)
{
    if (buttonsOrKeysHeld(withButtons)) {
        // Zero means that no release has been seen yet, so each held key or button restarts the
        // wait.
        target.settleSince = 0;
        return true;
    }
    const auto now = static_cast<std::uint64_t>(platform::tickMilliseconds());
    // The clock starts at the first poll that finds everything released, not at the release
    // itself. If that poll is at tick 1000, a call at 1100 still waits and one at 1150 may go on.
    if (target.settleSince == 0)
        target.settleSince = now;
    return now - target.settleSince < settleMs;
}

platform::WheelDirection wheelDirection(bool sideways, int sign)
{
    if (sideways)
        return sign > 0 ? platform::WheelDirection::Right : platform::WheelDirection::Left;
    return sign > 0 ? platform::WheelDirection::Down : platform::WheelDirection::Up;
}

// Whole notches: X wheels turn by buttons, one press a notch.
int notchesOf(int delta)
{
    // A wheel delta of 120 is one notch. 180 rounds to 2, and 30 rounds to 0 and is raised to 1,
    // so a step turns the wheel at least once.
    return std::max(1, static_cast<int>(std::lround(delta / 120.0)));
}

StepResult failedWith(StepResult result, platform::ErrorCode error)
{
    result.status = Failed;
    result.error = static_cast<int>(error);
    return result;
}

} // namespace

// The first listed window that is mapped, not minimized and contains the point wins. This
// process's own windows are passed over, so they do not hide the target below them. A window with
// process id 0 has no known owner and is still accepted. 0 means none was found.
WindowId topWindowAt(QPoint point)
{
    const platform::ProcessId own = platform::currentProcessId();
    for (const platform::TopLevelWindow& window : platform::listTopLevelWindows()) {
        const auto facts = platform::windowFacts(window.id);
        if (!facts || !facts->mapped || facts->minimized || !facts->rect.contains(point.x(), point.y()))
            continue;
        if (facts->processId != 0 && facts->processId == own)
            continue;
        return window.id;
    }
    return 0;
}

// Falls back to the window itself, so a valid window gives a usable receiver even without
// children.
WindowId deepestChildAt(WindowId window, QPoint point)
{
    const WindowId child = platform::deepestChildAt(window, point.x(), point.y());
    return child ? child : window;
}

QString className(WindowId window)
{
    const auto facts = platform::windowFacts(window);
    if (!facts)
        return {};
    return QString::fromStdString(facts->className).left(classNameRoom);
}

// Compares whole class names, so a longer name that merely contains one of these does not match.
bool prefersSendInput(WindowId top, WindowId child)
{
    static const std::array<QString, 4> inputSites = {QStringLiteral("Windows.UI.Input.InputSite.WindowClass"),
        QStringLiteral("Windows.UI.Core.CoreWindow"), QStringLiteral("Microsoft.UI.Content.DesktopChildSiteBridge"),
        QStringLiteral("ApplicationFrameInputSinkWindow")};
    // X has no parent chain of input sites: the child and its top-level window are asked.
    for (WindowId window : {child, top}) {
        if (window && std::find(inputSites.begin(), inputSites.end(), className(window)) != inputSites.end())
            return true;
    }
    return false;
}

bool modifiersHeld()
{
    return buttonsOrKeysHeld(false);
}

bool wheelScrollsPages()
{
    return false;
}

Target::Target(QRect r, bool s)
    : region(r)
    , sideways(s)
    , centre(r.x() + r.width() / 2, r.y() + r.height() / 2)
{
    // With no modifier held the wait begins now, so a step straight after construction still
    // reports KeysHeld. Otherwise it begins at a later poll that finds the keys released.
    settleSince = modifiersHeld() ? 0 : static_cast<std::uint64_t>(platform::tickMilliseconds());
    topWindow = topWindowAt(centre);
    if (!topWindow)
        return;
    deepestChild = deepestChildAt(topWindow, centre);
    if (const auto facts = platform::windowFacts(deepestChild); facts && facts->processId) {
        const std::string image = platform::processImagePath(facts->processId);
        // The child's process names the program; the top window's process is asked only if the
        // child's is unknown.
        program = QFileInfo(QString::fromStdString(image)).fileName();
    } else if (const auto top = platform::windowFacts(topWindow); top && top->processId) {
        program = QFileInfo(QString::fromStdString(platform::processImagePath(top->processId))).fileName();
    }
    // The namespace is spelled out because the member of the same name hides the function here.
    prefersSendInput = scroll::prefersSendInput(topWindow, deepestChild);
}

// Puts a parked pointer back, unless it has been moved away in the meantime.
Target::~Target()
{
    restoreCursor(true);
}

bool Target::inAvoidRect(QPoint point) const
{
    return std::any_of(avoid.begin(), avoid.end(), [&](const QRect& r) { return !r.isEmpty() && r.contains(point); });
}

bool Target::cursorInRegion() const
{
    const auto state = pointer();
    if (!state)
        return false;
    const QPoint at(state->position.x, state->position.y);
    return region.contains(at) && !inAvoidRect(at);
}

// Tries the centre, then eight points around it that must be outside the avoid rectangles and over
// a window. If none fits it returns the centre anyway, so the caller has to check the result.
QPoint Target::parkPoint() const
{
    if (!inAvoidRect(centre))
        return centre;
    static constexpr std::array<std::pair<double, double>, 8> fractions = {
        {{0.5, 0.35}, {0.5, 0.65}, {0.35, 0.5}, {0.65, 0.5}, {0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}};
    const auto along = [](int length, double fraction) {
        // Keeps the point at least 4 pixels from both edges where there is room. A length of 200
        // at 0.35 gives 70, a length of 12 at 0.25 gives 4 instead of 3, and lengths below 10 give
        // 4.
        const int high = length - 5 >= 5 ? length - 5 : 4;
        return std::min(std::max(static_cast<int>(std::lround(length * fraction)), 4), high);
    };
    for (const auto& [fx, fy] : fractions) {
        const QPoint p(region.x() + along(region.width(), fx), region.y() + along(region.height(), fy));
        if (!inAvoidRect(p) && topWindowAt(p))
            return p;
    }
    return centre;
}

int Target::parkCursor(int tol)
{
    if (settling(*this, true))
        return KeysHeld;
    const QPoint p = parkPoint();
    if (inAvoidRect(p) || !topWindowAt(p))
        return MouseOutside;
    const auto state = pointer();
    if (!state)
        return Failed;
    // Only the first parking saves the position. Parking again would otherwise replace the user's
    // position with the parked one.
    if (!parked)
        restorePos = QPoint(state->position.x, state->position.y);
    if (platform::movePointer({p.x(), p.y()}) != platform::error::success)
        return Failed;
    parkedPos = p;
    parked = true;
    tolerance = std::max(tol, 8);
    return Ok;
}

void Target::restoreCursor(bool withTest)
{
    if (!parked)
        return;
    // Cleared first, so a second call, such as the one from the destructor, does nothing. Without
    // the test the pointer is simply left where it is.
    parked = false;
    if (!withTest)
        return;
    if (cursorMovedAwayFrom(parkedPos))
        return;
    platform::movePointer({restorePos.x(), restorePos.y()});
}

// Each axis is compared separately: with a tolerance of 8, an offset of 8 still counts as in place
// and 9 as moved. An unreadable pointer counts as not moved.
bool Target::cursorMovedAwayFrom(QPoint point) const
{
    const auto state = pointer();
    return state
        && (std::abs(state->position.x - point.x()) > tolerance || std::abs(state->position.y - point.y()) > tolerance);
}

bool Target::cursorMovedAway() const
{
    return parked && cursorMovedAwayFrom(parkedPos);
}

// Performs one step; a dir of 0 counts as forward. The wheel delta is held between 30 and 1200, so
// amount 0.1 gives 30 and 20 gives 1200, or ten notches. Automation receives the amount unclamped,
// and Manual does nothing and reports Ok.
StepResult scrollStep(Target& target, Method method, double amount, int dir)
{
    StepResult result{method, Ok, 0};
    const int sign = dir < 0 ? -1 : 1;
    const int delta = static_cast<int>(std::clamp(std::lround(amount * 120), 30L, 1200L));
    switch (method) {
    case PostWheel: {
        // Only modifier keys matter here. The wheel goes to a chosen window and point, so the
        // pointer need not be in the region.
        if (settling(target, false)) {
            result.status = KeysHeld;
            return result;
        }
        const QPoint p = target.parkPoint();
        const WindowId top = topWindowAt(p);
        if (!top) {
            result.status = NoWindow;
            return result;
        }
        const WindowId receiver = deepestChildAt(top, p);
        const platform::ErrorCode error
            = platform::sendWheel(receiver, {p.x(), p.y()}, wheelDirection(target.sideways, sign), notchesOf(delta));
        if (error == platform::error::accessDenied) {
            result.status = AccessDenied;
            result.error = static_cast<int>(error);
        } else if (error != platform::error::success) {
            result = failedWith(result, error);
        }
        return result;
    }
    case SendWheel: {
        if (settling(target, true)) {
            result.status = KeysHeld;
            return result;
        }
        // turnWheel is given no position, so the step is refused unless the pointer is inside the
        // region and clear of the avoid rectangles.
        if (!target.cursorInRegion()) {
            result.status = MouseOutside;
            return result;
        }
        const platform::ErrorCode error = platform::turnWheel(wheelDirection(target.sideways, sign), notchesOf(delta));
        if (error != platform::error::success)
            result = failedWith(result, error);
        return result;
    }
    case UiAutomation:
        return automationStep(target, amount, sign);
    case Manual:
        break;
    }
    return result;
}

} // namespace qx::capture::scroll
