#pragma once

// The desktop a fit run looks at the plug-in's windows on, as its environment
// names it: QUILLET_FIT_DESKTOP is "openbox" (openbox alone) or "composited"
// (openbox with xcompmgr), unset for the bare server; QUILLET_FIT_SCALE is the
// Qt scale factor the plug-in starts with ("1.25", "1.5"), unset for 1.

#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qx::testsupport {

class FitDesktop {
public:
    // Starts the manager and the compositor the environment names.
    FitDesktop();
    FitDesktop(const FitDesktop&) = delete;
    FitDesktop& operator=(const FitDesktop&) = delete;

    // True once what the run names is up; otherwise failure() says what is not.
    bool up() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }

    // Whether a window manager runs for the whole run.
    bool managed() const { return manager_.has_value(); }
    bool composited() const { return compositor_.has_value(); }
    // The scale factor for QT_SCALE_FACTOR, empty for 1.
    const std::string& scale() const { return scale_; }
    // The same as a number: the plug-in's units on the screen's pixels.
    double factor() const { return scale_.empty() ? 1.0 : std::stod(scale_); }
    // Sets QT_SCALE_FACTOR in a process's environment when the run has a scale.
    void addTo(std::map<std::string, std::string>& environment) const;
    // "bare", "openbox", "composited", with "-<scale>" after a scale: for
    // messages and review folders.
    const std::string& name() const { return name_; }
    // QUILLET_REVIEW_DIR, with name() under it on every desktop but the bare
    // server at 1; empty when the run keeps no review pictures.
    std::string reviewFolder() const;

    // A window manager for one test, unless the whole run has one.
    std::unique_ptr<WindowManager> managerUnlessRunning() const;

private:
    std::optional<WindowManager> manager_;
    std::optional<Compositor> compositor_;
    std::string scale_, name_, failure_;
};

} // namespace qx::testsupport
