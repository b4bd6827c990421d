#include "qx/platform/desktop_settings.h"
#include "qx/platform/registry.h"
#include "qx/platform/window_style.h"

namespace qx::platform {

bool highContrast()
{
    if (!desktopSettingsStandIn())
        return readDesktopBool(DesktopSetting::HighContrast).value_or(false);
    const std::optional<RegistryValue> flags
        = readRegistryValue(RegistryHive::CurrentUser, "Control Panel\\Accessibility\\HighContrast", "Flags");
    // Bit 0 is the on switch: 127 gives true, 126 false. Missing or non-numeric flags give false.
    return flags && (flags->kind == RegistryKind::Dword || flags->kind == RegistryKind::Qword) && (flags->number & 1);
}

HighContrastColors highContrastColors()
{
    const bool dark = appsUseDarkTheme().value_or(false);
    // Grey text keeps at least 4.5:1 against the window.
    if (dark)
        return {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFFA0A0A0u};
    return {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFF6E6E6Eu};
}

} // namespace qx::platform
