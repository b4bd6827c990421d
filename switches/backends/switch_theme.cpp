/*
 * Switches apps and system between dark and light, in the registry's Personalize values or in the
 * desktop's colour scheme, depending on source_. read() folds the two looks and high contrast into
 * one state. write() stores only when that state differs from the wanted one, then reads again to
 * learn whether the change held. Changes of the colours and of high contrast are both reported as
 * "theme", since either can alter the state.
 */
#include "switches/backends/switch_theme.h"

#include "qx/platform/desktop_settings.h"
#include "qx/platform/registry.h"

#include <QtCore/QDebug>

namespace qx {

namespace {

constexpr char appsValue[] = "AppsUseLightTheme";
constexpr char systemValue[] = "SystemUsesLightTheme";
constexpr std::uint32_t highContrastOn = 1;
constexpr char darkScheme[] = "prefer-dark";

} // namespace

const QString SwitchTheme::personalizeKey
    = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
const QString SwitchTheme::highContrastKey = QStringLiteral("Control Panel\\Accessibility\\HighContrast");

void SwitchTheme::watch(std::function<void(const QString&)> onChange)
{
    // The old watches are gone before new ones are made, so a repeated call does not report twice.
    themeWatch_.reset();
    auto report = [onChange = std::move(onChange)] { onChange(QStringLiteral("theme")); };
    themeWatch_ = std::make_unique<Watch>();
    if (source_ == SettingsSource::Desktop) {
        themeWatch_->desktop = std::make_unique<DesktopWatch>(
            std::vector{platform::DesktopSetting::ColorScheme, platform::DesktopSetting::HighContrast}, report);
        return;
    }
    themeWatch_->personalize = std::make_unique<RegistryWatch>(personalizeKey, report);
    themeWatch_->highContrast = std::make_unique<RegistryWatch>(highContrastKey, report);
}

SwitchState SwitchTheme::read(const QString&)
{
    SwitchState state;
    bool appsDark, systemDark, highContrast;
    if (source_ == SettingsSource::Desktop) {
        const std::optional<std::string> scheme = platform::readDesktopString(platform::DesktopSetting::ColorScheme);
        if (!scheme) {
            state.availability = SwitchAvailability::Absent;
            return state;
        }
        // One scheme stands for both looks, so the mixed state cannot arise on the desktop.
        appsDark = systemDark = *scheme == darkScheme;
        highContrast = platform::readDesktopBool(platform::DesktopSetting::HighContrast).value_or(false);
    } else {
        // The values say whether light is used, so 0 is dark; a missing value falls back to 1,
        // light.
        appsDark = currentUserDword(personalizeKey, appsValue, 1) == 0;
        systemDark = currentUserDword(personalizeKey, systemValue, 1) == 0;
        highContrast = currentUserDword(highContrastKey, "Flags", 0) & highContrastOn;
    }
    state.availability = highContrast ? SwitchAvailability::Blocked : SwitchAvailability::Available;
    // 1 is dark, 0 light, 2 mixed: dark apps with a light system give 2. The note set for it is
    // replaced below when high contrast is on.
    state.on = appsDark == systemDark ? (appsDark ? 1 : 0) : 2;
    if (state.on == 2) {
        state.note = appsDark ? tr("自定义：应用深色，系统浅色") : tr("自定义：应用浅色，系统深色");
        // The opposite of the apps' look: false when the apps are dark.
        state.mixedToggleOn = !appsDark;
    }
    // No settings page the host can open here: the note stands alone.
    if (highContrast)
        state.note = tr("对比度主题开着时，深浅色不起作用");
    return state;
}

SwitchWriteResult SwitchTheme::write(const QString& id, const SwitchIntent& intent)
{
    SwitchWriteResult result;
    result.after = read(id);
    const std::optional<bool> wanted = onOffTarget(intent, "SwitchTheme");
    if (!wanted)
        return result;
    if (result.after.availability != SwitchAvailability::Available)
        return result;
    const bool dark = *wanted;
    // A mixed state equals neither target, so it goes on to be written.
    if (result.after.on == (dark ? 1 : 0)) {
        result.ok = true;
        return result;
    }
    const bool failed = !store(dark, &result.wrote);
    result.after = read(id);
    // The state read back decides, not the result of store(): a failed write of a value that was
    // already right still ends as ok. The failure only chooses the reason given when the state is
    // wrong.
    result.ok = result.after.on == (dark ? 1 : 0);
    if (!result.ok) {
        const QString reason = failed ? tr("系统不让改这项设置") : tr("被系统改回去了");
        result.error = (dark ? tr("没能切到深色：%1") : tr("没能切到浅色：%1")).arg(reason);
    }
    return result;
}

bool SwitchTheme::store(bool dark, bool* wrote)
{
    bool stored = true;
    // Notes each write separately, so with two registry values one can fail while `wrote` is still
    // set for the other.
    auto written = [&](const char* name, platform::ErrorCode code) {
        if (code == platform::error::success) {
            *wrote = true;
        } else {
            qWarning("SwitchTheme: cannot write %s %u", name, code);
            stored = false;
        }
    };
    if (source_ == SettingsSource::Desktop) {
        written("color-scheme",
            platform::writeDesktopString(platform::DesktopSetting::ColorScheme, dark ? darkScheme : "default"));
        return stored;
    }
    // A failure does not end the loop; the second value is tried all the same.
    for (const char* name : {appsValue, systemValue})
        written(name,
            platform::writeRegistryValue(platform::RegistryHive::CurrentUser, personalizeKey.toStdString(), name,
                platform::RegistryValue::dword(dark ? 0 : 1)));
    return stored;
}

} // namespace qx
