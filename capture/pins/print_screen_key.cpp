#include "capture/pins/print_screen_key.h"

#include "qx/platform/registry.h"

namespace qx::capture {

namespace pf = qx::platform;

std::optional<std::uint32_t> readPrintScreenKey(const QString& subKey)
{
    const auto value = pf::readRegistryValue(pf::RegistryHive::CurrentUser, subKey.toStdString(), printScreenValueName);
    if (!value || value->kind != pf::RegistryKind::Dword)
        return std::nullopt;
    return std::uint32_t(value->number);
}

bool writePrintScreenKey(std::optional<std::uint32_t> value, const QString& subKey)
{
    const std::string key = subKey.toStdString();
    if (value)
        return pf::writeRegistryValue(
                   pf::RegistryHive::CurrentUser, key, printScreenValueName, pf::RegistryValue::dword(*value))
            == pf::error::success;
    const pf::ErrorCode code = pf::deleteRegistryValue(pf::RegistryHive::CurrentUser, key, printScreenValueName);
    return code == pf::error::success || code == pf::error::fileNotFound;
}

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
