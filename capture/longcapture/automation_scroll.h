#pragma once

#include "capture/longcapture/scroll_methods.h"

#include "qx/platform/automation.h"

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>

// The "ui automation" scroll method: the accessibility tree's scroll
// container under the long-capture region, moved through its scroll bar.
namespace qx::capture::scroll {

class Target;

// A target's accessibility side: the provider and the scroller found under
// the region, searched for once.
struct UiaState {
    std::unique_ptr<platform::automation::Provider> automation;
    std::unique_ptr<platform::automation::Scroller> pattern;
    bool searched = false;
    bool usePercent = true; // off for good once a percent was refused
};

// Where the search looks: a point of the region, the top-level window under
// it and the process of the window there (0 when unknown).
struct AutomationSite {
    QPoint point;
    std::uint64_t window = 0;
    std::uint32_t processId = 0;
};

struct AutomationSource {
    std::function<std::unique_ptr<platform::automation::Provider>()> connect;
    std::function<AutomationSite()> site;
};

// Each call to the desktop's accessibility bus is given up after this.
inline constexpr int automationTimeoutMs = 1000;

// One step of `amount` (a fraction of the visible view) in `sign`'s
// direction; the search runs at the first step.
StepResult automationStep(UiaState& state, const AutomationSource& source, bool sideways, double amount, int sign);

// The step on a target: the desktop's provider, looked up under its park point.
StepResult automationStep(Target& target, double amount, int sign);

} // namespace qx::capture::scroll
