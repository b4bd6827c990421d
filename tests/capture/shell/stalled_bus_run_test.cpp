// A session bus that takes the connection and never answers, as a frozen bus
// daemon's socket does: the plug-in under the stand-in host still answers the
// host and captures on its key, pressed through XTest under openbox.
#include "tests/capture/shell/controller_run.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/platform/desktop/stalled_bus.h"

#include "tests/support/window_manager.h"

#include <optional>

using namespace qx::testhost;

namespace {

constexpr xcb_keysym_t escape = 0xff1b;
// Looked for with its line end, so the log must hold this line word for word.
constexpr char diverted[] = "Capture: the session bus does not answer within 250 ms; D-Bus is not used in this run\n";

// How the plug-in finds the stalled bus.
enum class Found { inTheEnvironment, asTheUserBus };

// The parameter decides which environment variable leads the plug-in to the bus; the test body is
// the same for both.
class StalledBusRun : public ControllerRun, public ::testing::WithParamInterface<Found> { };

} // namespace

TEST_P(StalledBusRun, ThePluginAnswersTheHostAndCapturesOnItsKey)
{
    // Declared before the host and so destroyed after it: the stalled bus is there for as long as
    // the plug-in runs.
    StalledBus bus;
    ASSERT_TRUE(bus.listening());
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    writeSettings("Hotkey=Ctrl+Alt+A\n");

    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    if (GetParam() == Found::inTheEnvironment) {
        options.environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    } else {
        options.environment["XDG_RUNTIME_DIR"] = bus.folder();
        // An address in this variable comes before the socket in the runtime folder, so one
        // inherited from the tester's session would lead away from the stalled bus.
        options.unset = {"DBUS_SESSION_BUS_ADDRESS"};
    }
    StandInHost host(std::move(options));
    host.answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    ASSERT_TRUE(host.initialize(
        {{"dataDir", data.path()}, {"locale", "zh"}, {"capabilities", json::Object{{"hostHotkeys", false}}}}))
        << host.process().fullLog(0ms);
    // The key is pressed only after this notification and the warm-up line below, so that a slow
    // start is not taken for a dead hotkey.
    ASSERT_TRUE(host.waitNotification("quillet/hotkeys")) << host.process().fullLog(0ms);
    const auto menu = host.request("trayMenu");
    ASSERT_TRUE(menu) << host.process().fullLog(0ms);
    EXPECT_NE(json::dump(menu->get("result")).find("\"id\""), std::string::npos) << json::dump(*menu);
    ASSERT_TRUE(host.process().waitForLog("warmed in")) << host.process().fullLog(0ms);

    XKeys keys;
    keys.chord({XKeys::controlL, XKeys::altL}, 'a');
    EXPECT_TRUE(overlayTookThePointer(host.process().pid(), 30s, [] {})) << host.process().fullLog(0ms);
    keys.type({escape});
    EXPECT_TRUE(eventually([&] { return !showsWindow(host.process().pid()); })) << host.process().fullLog(0ms);

    const auto bye = host.request("shutdown");
    ASSERT_TRUE(bye);
    EXPECT_EQ(host.process().waitExit(), 0);
    const std::string log = host.process().fullLog(0ms);
    // Exactly once: the second search starts one past the first hit. With no hit, npos + 1 wraps
    // to 0, the whole log is searched again and only the first expectation fails.
    const std::size_t at = log.find(diverted);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(diverted, at + 1), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Buses, StalledBusRun, ::testing::Values(Found::inTheEnvironment, Found::asTheUserBus),
    [](const ::testing::TestParamInfo<Found>& info) {
        // Ends the test's name, which would otherwise carry a bare index, 0 or 1.
        return info.param == Found::inTheEnvironment ? "InTheEnvironment" : "AsTheUserBus";
    });
