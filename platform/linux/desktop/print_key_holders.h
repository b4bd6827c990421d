#pragma once

#include "qx/platform/errors.h"

#include <optional>
#include <string>
#include <vector>

// Each desktop's Print binding (desktop_print_key.h says what each does).
namespace qx::platform::detail {

// openbox: its rc.xml and --reconfigure.
bool openboxRuns();
std::optional<bool> openboxHoldsPrint(); // none when the loaded rc.xml cannot be read
ErrorCode takeOpenboxPrintKey();
ErrorCode giveBackOpenboxPrintKey();
// The folders where a change of openbox's bindings shows: the named file's,
// else the user's and the loaded file's, those that exist.
std::vector<std::string> openboxConfigFolders();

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
