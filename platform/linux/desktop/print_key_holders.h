#pragma once

#include "qx/platform/errors.h"

#include <optional>
#include <string>
#include <vector>

// Each desktop's Print binding (desktop_print_key.h says what each does).
// settle* settle the holder's record at start (settleDesktopPrintKeys): true
// while a take of an earlier run stands.
namespace qx::platform::detail {

// openbox: its rc.xml and --reconfigure.
bool openboxRuns();
std::optional<bool> openboxHoldsPrint(); // none when the loaded rc.xml cannot be read
ErrorCode takeOpenboxPrintKey();
ErrorCode giveBackOpenboxPrintKey();
bool settleOpenboxPrintKey();
// The folders where a change of openbox's bindings shows: the named file's,
// else the user's and the loaded file's, those that exist.
std::vector<std::string> openboxConfigFolders();

class BusQuestions;

// Xfce: xfconf over the session bus.
bool xfceRuns(BusQuestions& session);
std::optional<bool> xfceHoldsPrint(BusQuestions& session);
ErrorCode takeXfcePrintKey();
ErrorCode giveBackXfcePrintKey();
bool settleXfcePrintKey();

// KDE: kglobalaccel over the session bus.
bool kdeRuns(BusQuestions& session);
std::optional<bool> kdeHoldsPrint(BusQuestions& session);
ErrorCode takeKdePrintKey();
ErrorCode giveBackKdePrintKey();
bool settleKdePrintKey();

} // namespace qx::platform::detail
