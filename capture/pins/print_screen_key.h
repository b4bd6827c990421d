#pragma once

// The user's setting that gives the PrtScn key to the system's screenshot
// tool, and its text form in the settings. Under QX_PLATFORM_ROOT it is the
// registry stand-in's value. On the desktop it stands for the desktop's own
// Print bindings (GNOME, Xfce, KDE, openbox: desktop_print_key.h): 1 while
// one of them holds Print, 0 once it was taken out; writing 0 takes it out
// of each, any other value or absent gives back what was taken. A desktop
// without such a binding reads 0, so there is nothing to take, and says so
// once.

#include "capture/settings/registry_watch.h"
#include "qx/platform/desktop_print_key.h"

#include <QSocketNotifier>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qx::capture {

inline constexpr char printScreenKeyboardKey[] = "Control Panel\\Keyboard";
inline constexpr char printScreenValueName[] = "PrintScreenKeyForSnippingEnabled";

// The DWORD value under HKEY_CURRENT_USER\subKey; absent on any failure.
std::optional<std::uint32_t> readPrintScreenKey(const QString& subKey = QString::fromLatin1(printScreenKeyboardKey));

// Sets the value, or removes it for absent (no value counts as removed).
// Announcing the change to other windows has no counterpart here.
bool writePrintScreenKey(
    std::optional<std::uint32_t> value, const QString& subKey = QString::fromLatin1(printScreenKeyboardKey));

// Calls onChange on the thread that made it after the setting changed.
class PrintScreenKeyWatch {
public:
    explicit PrintScreenKeyWatch(std::function<void()> onChange);
    ~PrintScreenKeyWatch();
    PrintScreenKeyWatch(const PrintScreenKeyWatch&) = delete;
    PrintScreenKeyWatch& operator=(const PrintScreenKeyWatch&) = delete;

private:
    std::unique_ptr<shell::RegistryWatch> registry_;
    std::unique_ptr<platform::DesktopPrintKeyWatch> desktop_;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
};

// The decimal number, or "absent".
QString printScreenValueText(std::optional<std::uint32_t> value);

// "absent" gives an absent value; a decimal number a present one; anything else nothing.
std::optional<std::optional<std::uint32_t>> parsePrintScreenValue(const QString& text);

} // namespace qx::capture
