#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <string_view>

// Memory backed by a private temporary file: the pages can leave memory for the
// file system, and the file vanishes when the view is unmapped.
namespace qx::platform {

// A writable view of `bytes` zero bytes in a new temporary file of the system's
// temporary folder, its blocks reserved up front. The file is created exclusively with mode 0600 and has no
// name (a file named `namePrefix` + random + ".tmp" is unlinked right after
// mapping where unnamed files are not supported). Null on failure, with *error set.
void* mapTemporaryFile(std::uint64_t bytes, std::string_view namePrefix, ErrorCode* error);

// Releases a view from mapTemporaryFile; its file goes with it.
void unmapTemporaryFile(void* view, std::uint64_t bytes);

} // namespace qx::platform
