#pragma once

// The user's setting that gives the PrtScn key to the system's snipping tool,
// read and written in the registry, and its text form in the settings.

#include <QString>

#include <cstdint>
#include <optional>

namespace qx::capture {

inline constexpr char printScreenKeyboardKey[] = "Control Panel\\Keyboard";
inline constexpr char printScreenValueName[] = "PrintScreenKeyForSnippingEnabled";

// The DWORD value under HKEY_CURRENT_USER\subKey; absent on any failure.
std::optional<std::uint32_t> readPrintScreenKey(const QString& subKey = QString::fromLatin1(printScreenKeyboardKey));

// Sets the value, or removes it for absent (no value counts as removed).
// Announcing the change to other windows has no counterpart here.
bool writePrintScreenKey(
    std::optional<std::uint32_t> value, const QString& subKey = QString::fromLatin1(printScreenKeyboardKey));

// The decimal number, or "absent".
QString printScreenValueText(std::optional<std::uint32_t> value);

// "absent" gives an absent value; a decimal number a present one; anything else nothing.
std::optional<std::optional<std::uint32_t>> parsePrintScreenValue(const QString& text);

} // namespace qx::capture
