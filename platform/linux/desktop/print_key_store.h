#pragma once

#include "qx/platform/errors.h"

#include <optional>
#include <string>
#include <string_view>

// What a take of the Print key removed, kept per holder in a small file of
// the user's state folder ($XDG_STATE_HOME/quillet, else
// ~/.local/state/quillet), written atomically.
namespace qx::platform::detail {

std::string printKeyRecordPath(std::string_view holder);
std::optional<std::string> readPrintKeyRecord(std::string_view holder);
ErrorCode writePrintKeyRecord(std::string_view holder, std::string_view bytes);
void removePrintKeyRecord(std::string_view holder);

// A file named from outside, read without blocking: a regular file (a last
// symlink followed) of at most 4 MiB. fileNotFound when there is none.
std::optional<std::string> readConfigFile(const std::string& path, ErrorCode* errorOut = nullptr);

} // namespace qx::platform::detail
