/*
 * Gathers facts about the foreground window, the desktop and the processes behind windows from the
 * platform layer. Windows can vanish between two queries, so missing facts are an ordinary result:
 * names stay empty and flags false, while the integrity check answers true when it cannot tell.
 */
#include "capture/settings/window_info.h"

#include "capture/settings/process_info.h"

#include "qx/platform/identity.h"

#include <unistd.h>

namespace qx::winfo {

ForegroundInfo foregroundInfo()
{
    ForegroundInfo info;
    const platform::WindowId window = platform::foregroundWindow();
    if (window == 0)
        return info;
    const std::optional<platform::WindowFacts> facts = platform::windowFacts(window);
    // Windows of this process and the desktop leave the result at its defaults. The top-level
    // window is tested too, because the foreground window may be a child of the desktop.
    if (!facts || facts->processId == platform::ProcessId(::getpid()) || isDesktopWindow(window)
        || isDesktopWindow(platform::topLevelOf(window)))
        return info;
    info.program = processImageName(facts->processId);
    if (!facts->maximized && !facts->minimized) {
        const std::optional<platform::WindowRect> monitor = platform::nearestMonitor(facts->rect);
        info.fullScreen = monitor && facts->rect.covers(*monitor);
    }
    info.exclusiveFullScreen = info.fullScreen && facts->bypassCompositor;
    info.cursorHidden = platform::cursorHidden();
    info.mouseCaptured = platform::pointerGrabbedElsewhere();
    return info;
}

bool isDesktopWindow(platform::WindowId window)
{
    if (window == 0)
        return false;
    if (window == platform::rootWindow())
        return true;
    const std::optional<platform::WindowFacts> facts = platform::windowFacts(window);
    return facts && facts->type == platform::WindowType::Desktop;
}

QString processNameOfWindow(platform::WindowId window)
{
    const std::optional<platform::WindowFacts> facts = platform::windowFacts(window);
    return facts ? processImageName(facts->processId) : QString();
}

bool windowIntegrity(platform::WindowId window)
{
    // At the high level the answer is false before any lookup, so the doubtful cases below, which
    // answer true, do not arise.
    if (ownIntegrityLevel() >= platform::highIntegrity || window == 0)
        return false;
    const std::optional<platform::WindowFacts> facts = platform::windowFacts(window);
    if (!facts || facts->processId == 0)
        return true;
    const platform::IntegrityLevel level = platform::processIntegrity(facts->processId);
    // Equal levels give false; only a strictly higher or an unknown one gives true.
    return !level.known || ownIntegrityLevel() < level.level;
}

} // namespace qx::winfo
