// The desktop's look as the capture windows read it: GNOME's settings (in
// this process's memory, GSETTINGS_BACKEND=memory) and, where a portal runs
// on the session bus, the portal's appearance settings over them.
#include "qx/platform/desktop_settings.h"
#include "qx/platform/window_style.h"

#include "tests/platform/desktop/mock_portal.h"
#include "tests/platform/desktop/stalled_bus.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdlib>
#include <future>

using namespace qx::platform;
using namespace std::chrono_literals;

namespace {

bool changeSeen(DesktopLookWatch& watch)
{
    pollfd fd{watch.descriptor(), POLLIN, 0};
    return ::poll(&fd, 1, 10000) == 1 && watch.takeChange();
}

// This process on the bus of a portal mock while it lives.
class OnPortalBus {
public:
    explicit OnPortalBus(const qx::testhost::MockPortal& portal)
    {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", portal.address().c_str(), 1);
    }
    ~OnPortalBus() { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }
};

} // namespace

TEST(DesktopLook, WithoutAPortalGnomesSettingsTellDarkAndAnimations)
{
    ASSERT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    const struct {
        const char* scheme;
        bool dark;
    } schemes[] = {{"prefer-dark", true}, {"default", false}, {"prefer-light", false}};
    for (const auto& c : schemes) {
        ASSERT_EQ(writeDesktopString(DesktopSetting::ColorScheme, c.scheme), 0u);
        EXPECT_EQ(appsUseDarkTheme(), c.dark) << c.scheme;
    }
    for (const bool on : {false, true}) {
        ASSERT_EQ(writeDesktopBool(DesktopSetting::EnableAnimations, on), 0u);
        EXPECT_EQ(clientAreaAnimations(), on);
    }
    EXPECT_EQ(accentColor(), std::nullopt);
    EXPECT_TRUE(transparencyEffects());
}

TEST(DesktopLook, AWatchHearsTheSchemeAnimationsAndHighContrast)
{
    auto watch = DesktopLookWatch::open();
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->takeChange());
    const bool dark = readDesktopString(DesktopSetting::ColorScheme) == "prefer-dark";
    ASSERT_EQ(writeDesktopString(DesktopSetting::ColorScheme, dark ? "default" : "prefer-dark"), 0u);
    EXPECT_TRUE(changeSeen(*watch));
    for (const DesktopSetting setting : {DesktopSetting::EnableAnimations, DesktopSetting::HighContrast}) {
        ASSERT_EQ(writeDesktopBool(setting, !readDesktopBool(setting).value()), 0u);
        EXPECT_TRUE(changeSeen(*watch));
    }
    // Settings the look does not read are not heard.
    ASSERT_EQ(
        writeDesktopBool(DesktopSetting::ShowHiddenFiles, !readDesktopBool(DesktopSetting::ShowHiddenFiles).value()),
        0u);
    pollfd fd{watch->descriptor(), POLLIN, 0};
    EXPECT_EQ(::poll(&fd, 1, 200), 0);
}

TEST(DesktopLook, APortalsAppearanceWinsOverGnomesAndIsFollowedAsItChanges)
{
    const qx::testhost::MockPortal portal(R"({"color-scheme": 1, "accent-color": [0.2, 0.4, 0.6]})");
    ASSERT_TRUE(portal.running()) << "no dbus-daemon or python3-dbusmock";
    ASSERT_EQ(writeDesktopString(DesktopSetting::ColorScheme, "default"), 0u);
    const OnPortalBus bus(portal);
    EXPECT_EQ(appsUseDarkTheme(), true);
    EXPECT_EQ(accentColor(), 0xFF336699u);

    // "No preference" and "prefer light" are light, whatever GNOME's says.
    ASSERT_EQ(writeDesktopString(DesktopSetting::ColorScheme, "prefer-dark"), 0u);
    auto watch = DesktopLookWatch::open();
    ASSERT_NE(watch, nullptr);
    for (const std::uint32_t scheme : {0u, 2u}) {
        ASSERT_TRUE(portal.setColorScheme(scheme));
        EXPECT_TRUE(changeSeen(*watch));
        EXPECT_EQ(appsUseDarkTheme(), false) << scheme;
    }
    ASSERT_TRUE(portal.setAccent(1, 0.5, 0));
    EXPECT_TRUE(changeSeen(*watch));
    EXPECT_EQ(accentColor(), 0xFFFF8000u);
    // A channel out of 0..1 means the desktop sets no accent.
    ASSERT_TRUE(portal.setAccent(-1, 0, 0));
    EXPECT_TRUE(changeSeen(*watch));
    EXPECT_EQ(accentColor(), std::nullopt);
}

TEST(DesktopLook, APortalWithoutAppearanceLeavesItToGnomesSettings)
{
    const qx::testhost::MockPortal portal;
    ASSERT_TRUE(portal.running()) << "no dbus-daemon or python3-dbusmock";
    const OnPortalBus bus(portal);
    ASSERT_EQ(writeDesktopString(DesktopSetting::ColorScheme, "prefer-dark"), 0u);
    EXPECT_EQ(appsUseDarkTheme(), true);
    EXPECT_EQ(accentColor(), std::nullopt);
}

// A session bus whose daemon took the connection and froze: the look comes
// from GNOME's settings once the connection's time is up, where GDBus alone
// would wait for the greeting for ever.
TEST(DesktopLook, AStalledSessionBusLeavesItToGnomesSettingsInItsTime)
{
    qx::testhost::StalledBus stalled;
    ASSERT_TRUE(stalled.listening());
    ASSERT_EQ(writeDesktopString(DesktopSetting::ColorScheme, "prefer-dark"), 0u);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", stalled.address().c_str(), 1);
    auto dark = std::async(std::launch::async, [] { return appsUseDarkTheme(); });
    ASSERT_EQ(dark.wait_for(20s), std::future_status::ready) << "the look waits on a bus that never answers";
    EXPECT_EQ(dark.get(), true);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
