// The look setting "follow the system" with the real launcher and library
// under the stand-in host: after a scheme of its own the plug-in's windows
// follow the desktop's again, also as the desktop changes.
#include "controller_run.h"

#include "qx/platform/registry.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

using namespace qx::testhost;

namespace {

constexpr char personalize[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// The colour most pixels of the window's inner part have on the screen.
std::uint32_t commonColor(const PluginWindow& window)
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
    std::uint32_t best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts)
        if (count > most)
            std::tie(best, most) = std::pair(colour, count);
    return best;
}

} // namespace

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
