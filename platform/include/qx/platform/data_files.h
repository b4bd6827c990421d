#pragma once

#include "qx/platform/sync.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The desktop's shared data files (XDG base directories): desktop entries,
// the MIME database, thumbnailer entries.
namespace qx::platform {

// $XDG_DATA_HOME (else ~/.local/share), then each folder of $XDG_DATA_DIRS
// (else /usr/local/share and /usr/share): the user's first.
std::vector<std::string> dataFolders();

// A data file opened as desktops open it: through links, but only to a
// regular file of at most `limit` bytes (its size in `sizeOut`), never
// waiting on a FIFO or a device. Invalid when it cannot be opened so.
FileHandle openDataFile(const std::string& path, std::uint64_t limit, std::uint64_t* sizeOut = nullptr);

// A data file's bytes as desktops read them: through links (a user's link to
// a file of theirs; package managers export these files as links into their
// stores), but only to a regular file of at most `limit` bytes, never
// waiting on a FIFO or a device. Nothing when it cannot be read so.
std::optional<std::string> readDataFile(const std::string& path, std::uint64_t limit);

} // namespace qx::platform
