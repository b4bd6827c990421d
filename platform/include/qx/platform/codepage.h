#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Windows code pages (65001 UTF-8, 936 GBK, 1252 Western, ...) as the
// system's multibyte conversion knows them.
namespace qx::platform {

// The code page of the user's locale for 8-bit text (what Windows calls the
// ANSI code page): 936 for Simplified Chinese, 932 Japanese, 949 Korean,
// 950 Traditional Chinese, 1251 Russian and so on, 1252 otherwise.
std::uint32_t ansiCodePage();

// Converts `bytes` in code page `codePage` to UTF-16. Bytes the code page does
// not define become U+FFFD, as the system's default conversion does; an
// unknown code page gives nothing (std::nullopt).
std::optional<std::u16string> toUtf16(std::string_view bytes, std::uint32_t codePage);

// True when `byte` starts a two-byte character of a double-byte code page
// (932, 936, 949, 950); false for every byte of other code pages.
bool isLeadByte(std::uint32_t codePage, unsigned char byte);

} // namespace qx::platform
