#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <string>
#include <string_view>

// Environment variables, the program's own place, file tests and error texts.
// None of these reports an error: each gives an empty or false result.
namespace qx::cli {

// The value; empty when unset or empty.
std::string envValue(const char* name);
// The variable exists, also with an empty value.
bool envPresent(const char* name);

// The running program's full path; empty on failure.
std::string modulePath();
// modulePath up to its last slash; empty when there is none.
std::string programFolder();
// The folder of a path: up to its last slash, "/" for a path right under the root; empty without a slash.
std::string folderOf(const std::string& path);

enum class PathKind { Missing = 0, File = 1, Folder = 2 };
PathKind pathKind(const std::string& path);
bool pathExists(const std::string& path);

// The whole of a regular file into `bytes`; false when it is missing, unreadable, not a
// regular file (a FIFO or a device never blocks the caller) or above `limit` bytes.
bool readFileBytes(const std::string& path, std::string& bytes, std::uint64_t limit);

// The absolute path of a path as typed, with "." and ".." steps removed; never fails.
std::string fullPath(std::string_view typed);

// The system's text for an error number in the run's language, without its final full stop;
// "error N" when there is none.
std::string win32ErrorText(platform::ErrorCode code);

} // namespace qx::cli
