#pragma once

#include "kill/process_list.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qx::kill {

// Names an empty query leaves out unless system processes are shown.
extern const std::vector<std::wstring> hiddenNames;

using RowText = std::function<std::wstring(std::uint32_t)>;

// The entries a query shows, largest working set first, at most `maxRows`:
// a query of digits only is a process id; any other text must occur in the
// lower-cased name or, when `rowText` is given, in its lower-cased row text;
// an empty query lists all but the hidden names, kernel threads and the
// session's own processes (unless `showSystem`). Process id 0 and `ownId` are never shown.
std::vector<ProcessEntry> filterProcesses(const std::vector<ProcessEntry>& entries, const std::wstring& query,
    bool showSystem, int maxRows, std::uint32_t ownId, const RowText& rowText);

} // namespace qx::kill
