#include "qx/platform/window_style.h"

#include "qx/platform/registry.h"

namespace qx::platform {

namespace {

constexpr char personalizeKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

std::optional<std::uint64_t> dwordValue(const char* key, const char* name)
{
    const std::optional<RegistryValue> value = readRegistryValue(RegistryHive::CurrentUser, key, name);
    if (!value || (value->kind != RegistryKind::Dword && value->kind != RegistryKind::Qword))
        return std::nullopt;
    return value->number;
}

} // namespace

bool systemBackdropAvailable()
{
    return false;
}

bool systemRoundsWindows()
{
    return false;
}

void setWindowBackdrop(WindowHandle, Backdrop)
{
}

void setWindowCornerPreference(WindowHandle, CornerPreference)
{
}

void setWindowDarkTitleBar(WindowHandle, bool)
{
}

void setDarkMenus(bool)
{
}

bool transparencyEffects()
{
    return dwordValue(personalizeKey, "EnableTransparency").value_or(1) != 0;
}

std::optional<bool> appsUseDarkTheme()
{
    const std::optional<std::uint64_t> light = dwordValue(personalizeKey, "AppsUseLightTheme");
    if (!light)
        return std::nullopt;
    return *light == 0;
}

std::optional<std::uint32_t> accentColor()
{
    const std::optional<std::uint64_t> abgr = dwordValue("Software\\Microsoft\\Windows\\DWM", "AccentColor");
    if (!abgr)
        return std::nullopt;
    const auto v = static_cast<std::uint32_t>(*abgr);
    return (v & 0xFF00FF00u) | ((v & 0xFFu) << 16) | ((v >> 16) & 0xFFu);
}

std::optional<int> mouseHoverTime()
{
    return std::nullopt;
}

std::optional<bool> clientAreaAnimations()
{
    return std::nullopt;
}

} // namespace qx::platform
