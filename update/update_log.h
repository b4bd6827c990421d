#pragma once

#include <functional>
#include <string>

// The updater's log: one line a call, appended to the file named by "--log".
namespace qx::update {

// Where log lines go; empty: nowhere.
void setLogPath(std::string path);

// Appends "YYYY-MM-DD hh:mm:ss " + text + CR LF in UTF-8. The file is opened
// for each line (append only, mode 0600) so the host may read or delete it
// between lines. Only a regular file is written: a symlink, a FIFO or a device
// there loses the line, as does a file that cannot be opened, and nothing waits.
void log(const std::string& text);

// Where the swap routines report; empty: they report nothing.
using LogCallback = std::function<void(const std::string&)>;

} // namespace qx::update
