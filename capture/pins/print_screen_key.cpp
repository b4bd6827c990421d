#include "capture/pins/print_screen_key.h"

#include "qx/platform/registry.h"

#include <QtDebug>

#include <algorithm>
#include <atomic>

namespace qx::capture {

namespace pf = qx::platform;

namespace {

constexpr char printKey[] = "Print";
constexpr pf::DesktopSetting bindings[]
    = {pf::DesktopSetting::ScreenshotUiKeys, pf::DesktopSetting::MediaKeysScreenshot};

bool onDesktop(const QString& subKey)
{
    return !pf::desktopSettingsStandIn() && subKey == QLatin1String(printScreenKeyboardKey);
}

// The first installed binding of the desktop's screenshot tool.
std::optional<pf::DesktopSetting> desktopBinding()
{
    for (pf::DesktopSetting binding : bindings) {
        if (pf::readDesktopKeys(binding))
            return binding;
    }
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        qInfo("PrtScn: the desktop has no Print key binding of its own; nothing to take over");
    return std::nullopt;
}

std::uint32_t readDesktopPrintKey()
{
    const std::optional<pf::DesktopSetting> binding = desktopBinding();
    if (!binding)
        return 0;
    const std::vector<std::string> keys = pf::readDesktopKeys(*binding).value_or(std::vector<std::string>());
    return std::find(keys.begin(), keys.end(), printKey) != keys.end() ? 1 : 0;
}

bool writeDesktopPrintKey(bool bound)
{
    const std::optional<pf::DesktopSetting> binding = desktopBinding();
    if (!binding)
        return !bound;
    std::vector<std::string> keys = pf::readDesktopKeys(*binding).value_or(std::vector<std::string>());
    const bool has = std::find(keys.begin(), keys.end(), printKey) != keys.end();
    if (has == bound)
        return true;
    if (bound)
        keys.insert(keys.begin(), printKey);
    else
        std::erase(keys, std::string(printKey));
    return pf::writeDesktopKeys(*binding, keys) == pf::error::success;
}

} // namespace

std::optional<std::uint32_t> readPrintScreenKey(const QString& subKey)
{
    if (onDesktop(subKey))
        return readDesktopPrintKey();
    const auto value = pf::readRegistryValue(pf::RegistryHive::CurrentUser, subKey.toStdString(), printScreenValueName);
    if (!value || value->kind != pf::RegistryKind::Dword)
        return std::nullopt;
    return std::uint32_t(value->number);
}

bool writePrintScreenKey(std::optional<std::uint32_t> value, const QString& subKey)
{
    if (onDesktop(subKey))
        return writeDesktopPrintKey(!value || *value != 0);
    const std::string key = subKey.toStdString();
    if (value)
        return pf::writeRegistryValue(
                   pf::RegistryHive::CurrentUser, key, printScreenValueName, pf::RegistryValue::dword(*value))
            == pf::error::success;
    const pf::ErrorCode code = pf::deleteRegistryValue(pf::RegistryHive::CurrentUser, key, printScreenValueName);
    return code == pf::error::success || code == pf::error::fileNotFound;
}

PrintScreenKeyWatch::PrintScreenKeyWatch(std::function<void()> onChange)
{
    if (!onDesktop(QString::fromLatin1(printScreenKeyboardKey))) {
        registry_
            = std::make_unique<shell::RegistryWatch>(QString::fromLatin1(printScreenKeyboardKey), std::move(onChange));
        return;
    }
    desktop_ = pf::DesktopSettingsWatch::open({std::begin(bindings), std::end(bindings)});
    if (!desktop_)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(desktop_->descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, onChange = std::move(onChange)] {
        if (desktop_->takeChange() && onChange)
            onChange();
    });
}

PrintScreenKeyWatch::~PrintScreenKeyWatch() = default;

QString printScreenValueText(std::optional<std::uint32_t> value)
{
    return value ? QString::number(*value) : QStringLiteral("absent");
}

std::optional<std::optional<std::uint32_t>> parsePrintScreenValue(const QString& text)
{
    std::optional<std::optional<std::uint32_t>> result;
    if (text == QLatin1String("absent")) {
        result.emplace(std::nullopt);
        return result;
    }
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    if (ok && !text.startsWith(QLatin1Char('+')) && text.trimmed() == text)
        result.emplace(std::uint32_t(number));
    return result;
}

} // namespace qx::capture
