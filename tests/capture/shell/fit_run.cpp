/*
 * Launches the plug-in for a test with its settings, environment and first answers in place, and
 * later ends it.
 */
#include "tests/capture/shell/fit_run.h"

#include <fstream>

using namespace qx::testhost;
using namespace std::chrono_literals;

void FitRun::SetUp()
{
    // When this fails, gtest skips the test body.
    ASSERT_TRUE(desktop.up()) << desktop.failure();
}

std::unique_ptr<StandInHost> FitRun::start(const std::string& locale, const FitStart& how)
{
    // The temporary stream closes at the semicolon, so the settings are written before the launch.
    std::ofstream(data / "capture.ini") << how.settings;
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    // With both scales empty, nothing is set here.
    if (const std::string factor = how.scale.empty() ? desktop.scale() : how.scale; !factor.empty())
        options.environment["QT_SCALE_FACTOR"] = factor;
    probe.addTo(options.environment);
    auto host = std::make_unique<StandInHost>(std::move(options));
    host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    json::Object params = how.initialize;
    // Overrides a same-named entry from how.initialize.
    params["dataDir"] = data.path();
    params["locale"] = locale;
    // A failure is recorded, yet the host is still returned.
    EXPECT_TRUE(host->initialize(std::move(params), how.patience));
    return host;
}

void FitRun::shutDown(StandInHost& host)
{
    EXPECT_TRUE(host.request("shutdown"));
    host.process().closeInput();
    EXPECT_EQ(host.process().waitExit(60s), 0);
}
