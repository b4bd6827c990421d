#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Desktop entry files as the freedesktop.org format has them: the keys of the
// "[Desktop Entry]" group and the command line of its Exec key.
namespace qx::cli {

// Entries are small; a larger file is no entry of ours.
inline constexpr std::uint64_t desktopEntryLimit = 64 * 1024;

// The keys of the "[Desktop Entry]" group, string escapes (\s \n \t \r \\) undone.
using DesktopKeys = std::map<std::string, std::string, std::less<>>;

// nullopt for a text without that group.
std::optional<DesktopKeys> parseDesktopEntry(std::string_view text);

// The file through the safe reader: a regular file only, not through a last
// symlink, without blocking, at most desktopEntryLimit bytes.
std::optional<DesktopKeys> readDesktopEntry(const std::string& path);

// The Exec key as a program and its arguments, for a start with no files:
// quoting undone, then %f %F %u %U and the deprecated codes give nothing, %i
// gives "--icon" and the Icon key (nothing without one), %c the Name, %k
// `entryPath`, %% a percent sign. nullopt for a line the format does not
// allow: an unclosed quote, a reserved character outside quotes, an unknown
// field code, an "=" in the program, or no program at all.
std::optional<std::vector<std::string>> execCommand(const DesktopKeys& entry, const std::string& entryPath);

// The program of an Exec or TryExec key as a path: itself when absolute, else
// the first executable regular file of that name in PATH's absolute folders;
// empty when there is none.
std::string findEntryProgram(const std::string& program);

} // namespace qx::cli
