#include "switches/backends/switch_explorer.h"

#include "qx/platform/desktop_settings.h"
#include "qx/platform/registry.h"

#include <QtCore/QDebug>

namespace qx {

namespace {

struct Setting {
    const char* valueName;
    std::uint32_t whenMissing;
    std::uint32_t on;
    std::uint32_t off;
};

constexpr Setting hiddenFiles{"Hidden", 2, 1, 2};
constexpr Setting fileExtensions{"HideFileExt", 1, 0, 1};

const Setting& settingOf(const QString& id)
{
    return id == QLatin1String("hidden-files") ? hiddenFiles : fileExtensions;
}

// The desktop's keys for hidden files, the one a read reports first: GTK 4's
// file chooser, which GNOME Files reads, then GTK 3's, then Nemo's and Caja's
// own where they are installed.
const std::vector<platform::DesktopSetting> hiddenFileKeys
    = {platform::DesktopSetting::ShowHiddenFilesGtk4, platform::DesktopSetting::ShowHiddenFiles,
        platform::DesktopSetting::NemoShowHiddenFiles, platform::DesktopSetting::CajaShowHiddenFiles};

// The first installed key's value; none when no key is installed.
std::optional<bool> hiddenFilesShown()
{
    for (const platform::DesktopSetting key : hiddenFileKeys)
        if (const std::optional<bool> shown = platform::readDesktopBool(key))
            return shown;
    return std::nullopt;
}

// The installed keys, the one a read reports first.
std::vector<platform::DesktopSetting> installedHiddenFileKeys()
{
    std::vector<platform::DesktopSetting> installed;
    for (const platform::DesktopSetting key : hiddenFileKeys)
        if (platform::readDesktopBool(key))
            installed.push_back(key);
    return installed;
}

} // namespace

const QString SwitchExplorer::advancedKey
    = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");

std::uint32_t currentUserDword(const QString& key, const char* name, std::uint32_t fallback)
{
    const auto value = platform::readRegistryValue(platform::RegistryHive::CurrentUser, key.toStdString(), name);
    if (!value || value->kind != platform::RegistryKind::Dword)
        return fallback;
    return static_cast<std::uint32_t>(value->number);
}

void SwitchExplorer::watch(std::function<void(const QString&)> onChange)
{
    registryWatch_.reset();
    desktopWatch_.reset();
    auto report = [onChange = std::move(onChange)] {
        onChange(QStringLiteral("hidden-files"));
        onChange(QStringLiteral("file-extensions"));
    };
    if (source_ == SettingsSource::Desktop)
        desktopWatch_ = std::make_unique<DesktopWatch>(hiddenFileKeys, report);
    else
        registryWatch_ = std::make_unique<RegistryWatch>(advancedKey, report);
}

SwitchState SwitchExplorer::read(const QString& id)
{
    SwitchState state;
    if (source_ == SettingsSource::Desktop) {
        const std::optional<bool> shown = id == QLatin1String("hidden-files") ? hiddenFilesShown() : std::nullopt;
        state.availability = shown ? SwitchAvailability::Available : SwitchAvailability::Absent;
        if (shown)
            state.on = *shown ? 1 : 0;
        return state;
    }
    const Setting& setting = settingOf(id);
    state.availability = SwitchAvailability::Available;
    state.on = currentUserDword(advancedKey, setting.valueName, setting.whenMissing) == setting.on ? 1 : 0;
    return state;
}

platform::ErrorCode SwitchExplorer::store(const QString& id, bool on, bool* wrote)
{
    if (source_ == SettingsSource::Desktop) {
        // Every installed key follows, so that each file manager and dialog shows the
        // same; the one a read reports goes first, and a failure ends the write.
        std::size_t written = 0;
        const platform::ErrorCode result = platform::writeDesktopBools(installedHiddenFileKeys(), on, &written);
        *wrote = written > 0;
        return result;
    }
    const Setting& setting = settingOf(id);
    const platform::ErrorCode result = platform::writeRegistryValue(platform::RegistryHive::CurrentUser,
        advancedKey.toStdString(), setting.valueName, platform::RegistryValue::dword(on ? setting.on : setting.off));
    *wrote = result == platform::error::success;
    return result;
}

// The system's own settings call has no counterpart here: the value is
// written directly and the watches tell everyone who listens.
SwitchWriteResult SwitchExplorer::write(const QString& id, const SwitchIntent& intent)
{
    SwitchWriteResult result;
    result.after = read(id);
    const std::optional<bool> wanted = onOffTarget(intent, "SwitchExplorer");
    if (!wanted)
        return result;
    if (result.after.availability != SwitchAvailability::Available)
        return result;
    const bool target = *wanted;
    if (result.after.on == (target ? 1 : 0)) {
        result.ok = true;
        return result;
    }
    const platform::ErrorCode written = store(id, target, &result.wrote);
    if (written != platform::error::success)
        qWarning("SwitchExplorer: %s not written: %u", qPrintable(id), written);
    result.after = read(id);
    if (result.after.on == (target ? 1 : 0)) {
        result.ok = true;
        return result;
    }
    const QString reason = written != platform::error::success ? tr("系统不让改这项设置") : tr("被系统改回去了");
    if (id == QLatin1String("hidden-files"))
        result.error = (target ? tr("没能打开“显示隐藏的文件”：%1") : tr("没能关掉“显示隐藏的文件”：%1")).arg(reason);
    else
        result.error = (target ? tr("没能打开“显示文件扩展名”：%1") : tr("没能关掉“显示文件扩展名”：%1")).arg(reason);
    return result;
}

} // namespace qx
