#pragma once

#include <string>

namespace qx::kill {

// What a program calls itself: the name of the desktop entry that starts the
// executable at `path` (its launcher name), or an empty text.
std::wstring fileDescription(const std::wstring& path);

} // namespace qx::kill
