/*
 * Turns the environment's choice of desktop and scale into running helpers and a name. The
 * constructor stops at the first failure and keeps its text, which is what up() judges by.
 */
#include "tests/support/fit_desktop.h"

#include <cstdlib>

namespace qx::testsupport {

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

FitDesktop::FitDesktop()
    : scale_(environment("QUILLET_FIT_SCALE"))
{
    const std::string desktop = environment("QUILLET_FIT_DESKTOP");
    if (desktop != "" && desktop != "openbox" && desktop != "composited") {
        failure_ = "QUILLET_FIT_DESKTOP names no desktop: " + desktop;
        return;
    }
    name_ = desktop.empty() ? "bare" : desktop;
    // A scale of "1" counts as none: "openbox" with "1.25" is named "openbox-1.25", with "1" just
    // "openbox".
    if (!scale_.empty() && scale_ != "1")
        name_ += "-" + scale_;
    else
        scale_.clear();
    if (desktop.empty())
        return;
    manager_.emplace();
    // The compositor is started only after the manager has proved to work, so a failure here
    // leaves composited() false.
    if (!manager_->manages()) {
        failure_ = "openbox: " + manager_->failure();
        return;
    }
    if (desktop == "composited") {
        compositor_.emplace();
        if (!compositor_->up())
            failure_ = "xcompmgr never took the screen";
    }
}

void FitDesktop::addTo(std::map<std::string, std::string>& environment) const
{
    if (!scale_.empty())
        environment["QT_SCALE_FACTOR"] = scale_;
}

std::string FitDesktop::reviewFolder() const
{
    const std::string folder = environment("QUILLET_REVIEW_DIR");
    // A scaled bare desktop is named like "bare-1.5" and so gets a folder of its own.
    if (folder.empty() || name_ == "bare")
        return folder;
    return folder + "/" + name_;
}

std::unique_ptr<WindowManager> FitDesktop::managerUnlessRunning() const
{
    return managed() ? nullptr : std::make_unique<WindowManager>();
}

} // namespace qx::testsupport
