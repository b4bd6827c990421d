#pragma once

#include "qx/platform/errors.h"

#include <optional>
#include <string>

// Each desktop's Print binding (desktop_print_key.h says what each does).
namespace qx::platform::detail {

// openbox: its rc.xml and --reconfigure.
bool openboxRuns();
std::optional<bool> openboxHoldsPrint(); // none when the loaded rc.xml cannot be read
ErrorCode takeOpenboxPrintKey();
ErrorCode giveBackOpenboxPrintKey();
// The folder of the rc.xml openbox loads, where a change shows.
std::string openboxConfigFolder();

// Xfce: xfconf over the session bus.
bool xfceRuns();
std::optional<bool> xfceHoldsPrint();
ErrorCode takeXfcePrintKey();
ErrorCode giveBackXfcePrintKey();

// KDE: kglobalaccel over the session bus.
bool kdeRuns();
std::optional<bool> kdeHoldsPrint();
ErrorCode takeKdePrintKey();
ErrorCode giveBackKdePrintKey();

} // namespace qx::platform::detail
