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

// An autostart entry is small; a larger file is no entry of ours.
inline constexpr std::uint64_t desktopEntryLimit = 64 * 1024;

// The keys of the "[Desktop Entry]" group, string escapes (\s \n \t \r \\) undone.
using DesktopKeys = std::map<std::string, std::string, std::less<>>;

// nullopt for a text without that group.
std::optional<DesktopKeys> parseDesktopEntry(std::string_view text);

// The file as desktops read entries: through links (desktops and users link
// entries into their folders), but only to a regular file of at most `limit`
// bytes, never waiting on a FIFO or a device.
std::optional<DesktopKeys> readDesktopEntry(const std::string& path, std::uint64_t limit = desktopEntryLimit);

// The value of `key` for a locale (lang_COUNTRY.ENCODING@MODIFIER, each part
// but lang optional) by the format's matching rules: key[lang_COUNTRY@MODIFIER],
// key[lang_COUNTRY], key[lang@MODIFIER], key[lang], then key itself; empty
// when there is none.
std::string localizedValue(const DesktopKeys& entry, std::string_view key, std::string_view locale);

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
