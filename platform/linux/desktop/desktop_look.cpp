#include "qx/platform/desktop_settings.h"
#include "qx/platform/registry.h"
#include "qx/platform/window_style.h"

#include "platform/linux/desktop/portal_settings.h"
#include "platform/linux/desktop/settings_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace qx::platform {

namespace {

constexpr char personalizeKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A value of another kind, such as a string, counts as missing, so callers fall back to their
// default.
std::optional<std::uint64_t> standInDword(const char* key, const char* name)
{
    const std::optional<RegistryValue> value = readRegistryValue(RegistryHive::CurrentUser, key, name);
    if (!value || (value->kind != RegistryKind::Dword && value->kind != RegistryKind::Qword))
        return std::nullopt;
    return value->number;
}

detail::PortalAppearance portal()
{
    detail::PortalAppearance values;
    // The job fills a local by reference, so this relies on run() returning only after the job is
    // done.
    detail::SettingsThread::instance().run([&] { values = detail::portalAppearance(); });
    return values;
}

} // namespace

bool transparencyEffects()
{
    return !desktopSettingsStandIn() || standInDword(personalizeKey, "EnableTransparency").value_or(1) != 0;
}

std::optional<bool> appsUseDarkTheme()
{
    if (desktopSettingsStandIn()) {
        const std::optional<std::uint64_t> light = standInDword(personalizeKey, "AppsUseLightTheme");
        if (!light)
            return std::nullopt;
        return *light == 0;
    }
    // A portal answer is final even when it states no preference: 1 gives dark, while 0 or 2 gives
    // false without a look at the setting.
    if (const std::optional<std::uint32_t> scheme = portal().colorScheme)
        return *scheme == 1;
    const std::optional<std::string> scheme = readDesktopString(DesktopSetting::ColorScheme);
    if (!scheme)
        return std::nullopt;
    return *scheme == "prefer-dark";
}

std::optional<std::uint32_t> accentColor()
{
    if (!desktopSettingsStandIn())
        return portal().accent;
    const std::optional<std::uint64_t> abgr = standInDword("Software\\Microsoft\\Windows\\DWM", "AccentColor");
    if (!abgr)
        return std::nullopt;
    const auto v = static_cast<std::uint32_t>(*abgr);
    // Swaps the red and blue bytes and keeps alpha and green: 0xFF112233 becomes 0xFF332211.
    return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

std::optional<int> mouseHoverTime()
{
    return std::nullopt;
}

std::optional<bool> clientAreaAnimations()
{
    if (desktopSettingsStandIn())
        return std::nullopt;
    if (const std::optional<std::uint32_t> reduced = portal().reducedMotion)
        return *reduced != 1;
    return readDesktopBool(DesktopSetting::EnableAnimations);
}

struct DesktopLookWatch::State {
    int event = -1;
    detail::ChangeSignals signals{event};
    int portalListener = 0;
};

DesktopLookWatch::DesktopLookWatch()
    : state_(std::make_unique<State>())
{
}

DesktopLookWatch::~DesktopLookWatch()
{
    // The listener pokes the eventfd by number, so it must be gone before the descriptor is
    // closed; a later poke could hit an unrelated file that got the same number.
    if (state_->portalListener)
        detail::SettingsThread::instance().run([this] {
            state_->signals.disconnectAll();
            detail::removePortalListener(state_->portalListener);
        });
    if (state_->event >= 0)
        ::close(state_->event);
}

std::unique_ptr<DesktopLookWatch> DesktopLookWatch::open(ErrorCode* error)
{
    std::unique_ptr<DesktopLookWatch> watch(new DesktopLookWatch);
    State& state = *watch->state_;
    state.event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state.event < 0) {
        if (error)
            *error = lastError();
        return nullptr;
    }
    bool watching = false;
    detail::SettingsThread& thread = detail::SettingsThread::instance();
    thread.run([&] {
        for (const DesktopSetting setting :
            {DesktopSetting::ColorScheme, DesktopSetting::EnableAnimations, DesktopSetting::HighContrast}) {
            if (const detail::SettingEntry* entry = thread.entry(setting))
                state.signals.connect(*entry);
        }
        state.portalListener = detail::addPortalListener([event = state.event] { detail::poke(event); });
        // One source is enough: a connected setting or a portal connection. With neither, the
        // watch is destroyed on return, which also removes the listener just added.
        watching = !state.signals.empty() || detail::portalBusConnected();
    });
    if (error)
        *error = watching ? error::success : error::fileNotFound;
    return watching ? std::move(watch) : nullptr;
}

int DesktopLookWatch::descriptor() const
{
    return state_->event;
}

bool DesktopLookWatch::takeChange()
{
    return detail::takePokes(state_->event);
}

} // namespace qx::platform
