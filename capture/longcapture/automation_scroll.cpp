/*
 * Scrolls the container under the capture region through the accessibility tree. The first step
 * connects to the provider, descends to the deepest element at the site's point and climbs to the
 * nearest one with a scroller. The result, found or not, stays in the UiaState for later steps.
 * Each step then checks for the end and moves by percent, or by small steps where percent can't be
 * used.
 */
#include "capture/longcapture/automation_scroll.h"

#include "capture/longcapture/scroll_target.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qx::capture::scroll {

namespace {

using platform::automation::Element;
using platform::automation::Provider;
using platform::automation::Scroller;

constexpr int maxDescent = 64; // a bound for a tree that never ends
constexpr int maxAncestors = 40;

// Browsers build their pages' trees on demand, at a cost to the page; their
// windows are not asked. X windows carry no render-window classes to tell
// them: their accessible program's toolkit does.
bool isBrowserToolkit(const std::string& toolkit)
{
    return toolkit == "Chromium" || toolkit == "Gecko";
}

// The scroller of the nearest scroll container around the element under the
// point, in the window's own program.
std::unique_ptr<Scroller> findPattern(Provider& automation, const AutomationSite& site, bool sideways)
{
    if (site.window == 0 || site.processId == 0)
        return nullptr;
    std::unique_ptr<Element> element = automation.windowElement(site.window);
    if (!element || isBrowserToolkit(element->toolkit()))
        return nullptr;
    for (int depth = 0; depth < maxDescent; ++depth) {
        std::unique_ptr<Element> child = element->childAt(site.point.x(), site.point.y());
        if (!child)
            break;
        element = std::move(child);
    }
    // The point may lead into an element of another program; that one is not scrolled, and the
    // search ends without a scroller.
    if (element->processId() != site.processId)
        return nullptr;
    for (int walked = 0; walked < maxAncestors && element; ++walked) {
        if (std::unique_ptr<Scroller> found = element->scroller(sideways))
            return found;
        element = element->parent();
    }
    return nullptr;
}

StepResult failedWith(StepResult result, platform::ErrorCode error)
{
    result.status = Failed;
    result.error = static_cast<int>(error);
    return result;
}

} // namespace

StepResult automationStep(UiaState& state, const AutomationSource& source, bool sideways, double amount, int sign)
{
    StepResult result{UiAutomation, Ok, 0};
    sign = sign < 0 ? -1 : 1;
    if (!state.searched) {
        // Set before connecting, so a failed search isn't repeated: later steps with this state
        // return NoScrollPattern straight away.
        state.searched = true;
        state.automation = source.connect();
        if (state.automation)
            state.pattern = findPattern(*state.automation, source.site(), sideways);
    }
    if (!state.pattern) {
        result.status = NoScrollPattern;
        return result;
    }
    const platform::automation::ScrollPosition at = state.pattern->position();
    if (at.error != platform::error::success)
        return failedWith(result, at.error);
    // A negative percent means the position is unknown. Both the end test and the percent move are
    // then skipped, and small steps are used.
    const bool known = at.percent >= 0;
    if (known && ((sign > 0 && at.percent >= 99.95) || (sign < 0 && at.percent <= 0.05))) {
        result.status = AtEnd;
        return result;
    }
    if (state.usePercent && known && at.viewSize > 0 && at.viewSize < 100) {
        // At 40 percent with a view size of 20, an amount of 0.2 forward asks for 44. The clamp
        // makes the last step land exactly on 0 or 100.
        const double wanted = std::clamp(at.percent + std::max(amount, 0.01) * at.viewSize * sign, 0.0, 100.0);
        if (state.pattern->setPercent(wanted) == platform::error::success)
            return result;
        // The refused step isn't lost: the same call goes on to the small steps below.
        state.usePercent = false;
    }
    // An amount of 0.2 gives 1.6, rounded to 2 small steps, and tiny amounts still give one. An
    // error partway returns Failed although earlier steps may have moved the page.
    const long lines = std::max(1L, std::lround(amount * 8));
    for (long i = 0; i < lines; ++i) {
        if (const platform::ErrorCode error = state.pattern->smallStep(sign); error != platform::error::success)
            return failedWith(result, error);
    }
    return result;
}

StepResult automationStep(Target& target, double amount, int sign)
{
    if (!target.uia)
        target.uia = std::make_unique<UiaState>();
    // The site lambda holds a reference to the target, which is fine because the source lives no
    // longer than this call.
    const AutomationSource desktop{[] { return platform::automation::connectProvider(automationTimeoutMs); },
        [&target] {
            AutomationSite site;
            site.point = target.parkPoint();
            site.window = topWindowAt(site.point);
            if (site.window) {
                const WindowId child = deepestChildAt(site.window, site.point);
                auto facts = platform::windowFacts(child);
                // The child window's process is preferred, with the top-level window's as
                // fallback. If neither is known the id stays 0, and findPattern() gives up.
                if (!facts || facts->processId == 0)
                    facts = platform::windowFacts(site.window);
                site.processId = facts ? facts->processId : 0;
            }
            return site;
        }};
    return automationStep(*target.uia, desktop, target.sideways, amount, sign);
}

} // namespace qx::capture::scroll
