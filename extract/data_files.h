#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qx::extract {

// The XDG data folders in order of preference: the user's, then the system's.
std::vector<std::filesystem::path> dataFolders();

// A file of the desktop's shared data (the MIME database, thumbnailer
// entries) as desktops read it: through links, since package managers export
// these files as links, but only to a regular file of at most `limit` bytes,
// and never waiting on a FIFO or a device. Empty when it cannot be read so.
std::optional<std::string> readDataFile(const std::filesystem::path& path, std::uint64_t limit);

} // namespace qx::extract
