#include "switches/backends/switch_theme.h"

#include "qx/platform/registry.h"
#include "switches/backends/switch_explorer.h"

#include <QtCore/QDebug>

namespace qx {

namespace {

constexpr char appsValue[] = "AppsUseLightTheme";
constexpr char systemValue[] = "SystemUsesLightTheme";
constexpr std::uint32_t highContrastOn = 1;

} // namespace

const QString SwitchTheme::personalizeKey
    = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize");
const QString SwitchTheme::highContrastKey = QStringLiteral("Control Panel\\Accessibility\\HighContrast");

void SwitchTheme::watch(std::function<void(const QString&)> onChange)
{
    themeWatch_.reset();
    auto report = [onChange = std::move(onChange)] { onChange(QStringLiteral("theme")); };
    themeWatch_ = std::make_unique<Watch>();
    themeWatch_->personalize = std::make_unique<RegistryWatch>(personalizeKey, report);
    themeWatch_->highContrast = std::make_unique<RegistryWatch>(highContrastKey, report);
}

SwitchState SwitchTheme::read(const QString&)
{
    const bool appsDark = currentUserDword(personalizeKey, appsValue, 1) == 0;
    const bool systemDark = currentUserDword(personalizeKey, systemValue, 1) == 0;
    const bool highContrast = currentUserDword(highContrastKey, "Flags", 0) & highContrastOn;
    SwitchState state;
    state.availability = highContrast ? SwitchAvailability::Blocked : SwitchAvailability::Available;
    state.on = appsDark == systemDark ? (appsDark ? 1 : 0) : 2;
    if (state.on == 2) {
        state.note = appsDark ? tr("自定义：应用深色，系统浅色") : tr("自定义：应用浅色，系统深色");
        state.mixedToggleOn = !appsDark;
    }
    if (highContrast) {
        state.note = tr("对比度主题开着时，深浅色不起作用");
        state.openInstead = QStringLiteral("ms-settings:easeofaccess-highcontrast");
    }
    return state;
}

SwitchWriteResult SwitchTheme::write(const QString& id, const SwitchIntent& intent)
{
    SwitchWriteResult result;
    result.after = read(id);
    if (intent.kind != SwitchIntent::Kind::On && intent.kind != SwitchIntent::Kind::Off) {
        qWarning("SwitchTheme: only on or off, not %d", static_cast<int>(intent.kind));
        return result;
    }
    if (result.after.availability != SwitchAvailability::Available)
        return result;
    const bool dark = intent.kind == SwitchIntent::Kind::On;
    if (result.after.on == (dark ? 1 : 0)) {
        result.ok = true;
        return result;
    }
    platform::ErrorCode failure = platform::error::success;
    for (const char* name : {appsValue, systemValue}) {
        const platform::ErrorCode written = platform::writeRegistryValue(platform::RegistryHive::CurrentUser,
            personalizeKey.toStdString(), name, platform::RegistryValue::dword(dark ? 0 : 1));
        if (written == platform::error::success) {
            result.wrote = true;
        } else {
            qWarning("SwitchTheme: cannot write %s %u", name, written);
            failure = written;
        }
    }
    result.after = read(id);
    result.ok = result.after.on == (dark ? 1 : 0);
    if (!result.ok) {
        const QString reason
            = failure != platform::error::success ? tr("Windows 不让改这项设置") : tr("被系统改回去了");
        result.error = (dark ? tr("没能切到深色：%1") : tr("没能切到浅色：%1")).arg(reason);
    }
    return result;
}

} // namespace qx
