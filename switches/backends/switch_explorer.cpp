#include "switches/backends/switch_explorer.h"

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
    registryWatch_ = std::make_unique<RegistryWatch>(advancedKey, [onChange = std::move(onChange)] {
        onChange(QStringLiteral("hidden-files"));
        onChange(QStringLiteral("file-extensions"));
    });
}

SwitchState SwitchExplorer::read(const QString& id)
{
    const Setting& setting = settingOf(id);
    SwitchState state;
    state.availability = SwitchAvailability::Available;
    state.on = currentUserDword(advancedKey, setting.valueName, setting.whenMissing) == setting.on ? 1 : 0;
    return state;
}

// The system's own settings call has no counterpart here: the value is
// written directly and the registry watch tells everyone who listens.
SwitchWriteResult SwitchExplorer::write(const QString& id, const SwitchIntent& intent)
{
    SwitchWriteResult result;
    result.after = read(id);
    if (intent.kind != SwitchIntent::Kind::On && intent.kind != SwitchIntent::Kind::Off) {
        qWarning("SwitchExplorer: only on or off, not %d", static_cast<int>(intent.kind));
        return result;
    }
    const bool target = intent.kind == SwitchIntent::Kind::On;
    if (result.after.on == (target ? 1 : 0)) {
        result.ok = true;
        return result;
    }
    const Setting& setting = settingOf(id);
    const platform::ErrorCode written
        = platform::writeRegistryValue(platform::RegistryHive::CurrentUser, advancedKey.toStdString(),
            setting.valueName, platform::RegistryValue::dword(target ? setting.on : setting.off));
    if (written != platform::error::success)
        qWarning("SwitchExplorer: %s not written: %u", qPrintable(id), written);
    result.after = read(id);
    result.wrote = written == platform::error::success;
    if (result.after.on == (target ? 1 : 0)) {
        result.ok = true;
        return result;
    }
    const QString reason = written != platform::error::success ? tr("Windows 不让改这项设置") : tr("被系统改回去了");
    if (id == QLatin1String("hidden-files"))
        result.error = (target ? tr("没能打开“显示隐藏的文件”：%1") : tr("没能关掉“显示隐藏的文件”：%1")).arg(reason);
    else
        result.error = (target ? tr("没能打开“显示文件扩展名”：%1") : tr("没能关掉“显示文件扩展名”：%1")).arg(reason);
    return result;
}

} // namespace qx
