// The look setting "follow the system" with the real launcher and library
// under the stand-in host: after a scheme of its own the plug-in's windows
// follow the desktop's again, also as the desktop changes: GNOME's colour
// scheme (the keyfile store of the test's own profile, changed with the
// gsettings program), the portal's (its mock on a session bus of the test's
// own), and the registry stand-in of the tests.
#include "controller_run.h"

#include "qx/platform/registry.h"

#include "tests/platform/desktop/mock_portal.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

using namespace qx::testhost;

namespace {

constexpr char personalize[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// How many pixels of the window's inner part have each colour on the screen.
std::map<std::uint32_t, int> colourCounts(const PluginWindow& window)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const int inset = 12;
    xcb_get_image_reply_t* image = xcb_get_image_reply(c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(window.x + inset),
            std::int16_t(window.y + inset), std::uint16_t(std::max(1, window.width - 2 * inset)),
            std::uint16_t(std::max(1, window.height - 2 * inset)), ~0u),
        nullptr);
    std::map<std::uint32_t, int> counts;
    if (image && image->depth >= 24) {
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        for (int i = 0; i < xcb_get_image_data_length(image) / 4; ++i)
            ++counts[pixels[i] & 0xffffff];
    }
    std::free(image);
    xcb_disconnect(c);
    return counts;
}

// The colour most pixels of the window's inner part have on the screen.
std::uint32_t commonColor(const PluginWindow& window)
{
    std::uint32_t best = 0;
    int most = -1;
    for (const auto& [colour, count] : colourCounts(window))
        if (count > most)
            std::tie(best, most) = std::pair(colour, count);
    return best;
}

// The fluent Look's page colours, light and dark.
constexpr std::uint32_t lightPage = 0xf3f3f3;
constexpr std::uint32_t darkPage = 0x202020;

// Whether the window's page is in that colour: a fifth of it or more shows
// the colour (the rest is mostly cards and text), hardly any the other page colour.
bool pageIs(const PluginWindow& window, std::uint32_t page)
{
    const std::map<std::uint32_t, int> counts = colourCounts(window);
    long all = 0;
    for (const auto& [colour, count] : counts)
        all += count;
    const auto share = [&](std::uint32_t colour) {
        const auto found = counts.find(colour);
        return found == counts.end() ? 0.0 : double(found->second) / double(std::max(all, 1L));
    };
    return share(page) > 0.2 && share(page == darkPage ? lightPage : darkPage) < 0.02;
}

// The plug-in on a desktop whose settings live in GSettings' keyfile store of
// a profile of the test's own, with no registry stand-in.
class DesktopThemeRun : public ControllerRun {
protected:
    std::map<std::string, std::string> profile() const
    {
        return {{"HOME", home.path()}, {"XDG_CONFIG_HOME", home / "config"}, {"GSETTINGS_BACKEND", "keyfile"}};
    }
    void setScheme(const char* scheme) const
    {
        PluginProcess::Options options;
        options.program = "/usr/bin/gsettings";
        options.arguments = {"set", "org.gnome.desktop.interface", "color-scheme", scheme};
        options.environment = profile();
        options.unset = {"DBUS_SESSION_BUS_ADDRESS"};
        PluginProcess gsettings(options);
        ASSERT_EQ(gsettings.waitExit(), 0) << gsettings.fullLog();
    }
    // The plug-in with the look "follow the system", its settings window shown.
    std::unique_ptr<StandInHost> startShowingSettings(const std::string& sessionBus = {})
    {
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment = profile();
        options.environment["QX_APP_DIR"] = hostFolder.path();
        options.unset = {"QX_PLATFORM_ROOT", "DBUS_SESSION_BUS_ADDRESS"};
        if (!sessionBus.empty())
            options.environment["DBUS_SESSION_BUS_ADDRESS"] = sessionBus;
        auto host = std::make_unique<StandInHost>(std::move(options));
        EXPECT_TRUE(host->initialize(
            {{"dataDir", data.path()}, {"locale", "zh"}, {"appearance", json::Object{{"themeSetting", "system"}}}}));
        EXPECT_TRUE(host->request("showSettings"));
        EXPECT_TRUE(eventually([&] { return showsWindow(host->process().pid()); }, 30s)) << host->process().fullLog();
        return host;
    }
    static bool look(StandInHost& host, const char* setting)
    {
        host.notify("appearance", {{"themeSetting", setting}});
        return host.request("trayMenu").has_value(); // answered once the look is applied
    }
    // How long the window's page took to take the colour after `since`; none when it did not within 30 s.
    static std::optional<std::chrono::milliseconds> turns(
        const PluginWindow& window, std::uint32_t page, Clock::time_point since)
    {
        if (!eventually([&] { return pageIs(window, page); }, 30s))
            return std::nullopt;
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
    }
};

} // namespace

TEST_F(DesktopThemeRun, FollowTheSystemTakesGnomesColourSchemeAsItChanges)
{
    setScheme("prefer-dark");
    auto host = startShowingSettings();
    const PluginWindow window = pluginWindows(host->process().pid()).front();
    EXPECT_TRUE(turns(window, darkPage, Clock::now())) << std::hex << commonColor(window);

    setScheme("default");
    const auto started = Clock::now();
    const auto light = turns(window, lightPage, started);
    ASSERT_TRUE(light) << std::hex << commonColor(window);
    EXPECT_LE(*light, 2s);
    setScheme("prefer-dark");
    EXPECT_TRUE(turns(window, darkPage, Clock::now()));

    // The host's light holds against the dark desktop, and "system" follows it again.
    ASSERT_TRUE(look(*host, "light"));
    EXPECT_TRUE(turns(window, lightPage, Clock::now())) << std::hex << commonColor(window);
    ASSERT_TRUE(look(*host, "system"));
    EXPECT_TRUE(turns(window, darkPage, Clock::now())) << std::hex << commonColor(window);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(DesktopThemeRun, FollowTheSystemTakesThePortalsColourSchemeOverGnomes)
{
    const MockPortal portal(R"({"color-scheme": 1})");
    ASSERT_TRUE(portal.running()) << "no dbus-daemon or python3-dbusmock";
    setScheme("default");
    auto host = startShowingSettings(portal.address());
    const PluginWindow window = pluginWindows(host->process().pid()).front();
    EXPECT_TRUE(turns(window, darkPage, Clock::now())) << std::hex << commonColor(window);
    ASSERT_TRUE(portal.setColorScheme(2));
    const auto light = turns(window, lightPage, Clock::now());
    ASSERT_TRUE(light) << std::hex << commonColor(window);
    EXPECT_LE(*light, 2s);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(ControllerRun, FollowTheSystemFollowsTheDesktopAgainAfterADarkScheme)
{
    TempFolder platformRoot;
    ::setenv("QX_PLATFORM_ROOT", platformRoot.path().c_str(), 1);
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    options.environment["QX_PLATFORM_ROOT"] = platformRoot.path();
    StandInHost host(std::move(options));
    ASSERT_TRUE(host.initialize({{"dataDir", data.path()}, {"locale", "zh"}}));
    const pid_t pid = host.process().pid();
    const auto look = [&](const char* setting) {
        host.notify("appearance", {{"themeSetting", setting}});
        return host.request("trayMenu").has_value(); // answered once the look is applied
    };

    ASSERT_TRUE(look("dark"));
    ASSERT_TRUE(host.request("showSettings"));
    ASSERT_TRUE(eventually([&] { return showsWindow(pid); }, 30s)) << host.process().fullLog();
    const PluginWindow window = pluginWindows(pid).front();
    // The window's colour once two looks in a row agree on one that is wanted.
    const auto settled = [&](const std::function<bool(std::uint32_t)>& wanted) -> std::optional<std::uint32_t> {
        std::uint32_t last = 0;
        bool had = false;
        const bool found = eventually(
            [&] {
                const std::uint32_t now = commonColor(window);
                const bool same = had && now == last && wanted(now);
                last = now;
                had = true;
                return same;
            },
            30s);
        return found ? std::optional(last) : std::nullopt;
    };
    const std::optional<std::uint32_t> dark = settled([](std::uint32_t) { return true; });
    ASSERT_TRUE(dark);

    // "system" on a light desktop: light.
    ASSERT_TRUE(look("system"));
    const std::optional<std::uint32_t> light = settled([&](std::uint32_t c) { return c != *dark; });
    ASSERT_TRUE(light) << std::hex << *dark << " stays";

    // The desktop turns dark while the setting follows it.
    ASSERT_EQ(qx::platform::writeRegistryValue(qx::platform::RegistryHive::CurrentUser, personalize,
                  "AppsUseLightTheme", qx::platform::RegistryValue::dword(0)),
        qx::platform::error::success);
    EXPECT_TRUE(settled([&](std::uint32_t c) { return c == *dark; })) << std::hex << commonColor(window);

    // A light scheme of its own holds against the dark desktop.
    ASSERT_TRUE(look("light"));
    EXPECT_TRUE(settled([&](std::uint32_t c) { return c == *light; })) << std::hex << commonColor(window);

    host.process().closeInput();
    EXPECT_EQ(host.process().waitExit(), 0);
    ::unsetenv("QX_PLATFORM_ROOT");
}
