#pragma once

#include <string>
#include <string_view>

// Walking UTF-8 text by code point.
namespace qx::cli::utf8 {

// Bytes of the sequence a lead byte starts (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead);

// The code point at `pos`, advancing `pos`; a malformed sequence gives U+FFFD and one byte.
char32_t next(std::string_view text, std::size_t& pos);

std::u32string codePoints(std::string_view text);

void append(std::string& out, char32_t codePoint);

// Length in UTF-16 code units, the unit the host counts characters in.
std::size_t utf16Length(std::string_view text);
// Bytes of the longest start of `text` that holds at most `units` UTF-16
// units; a character of two units is never split.
std::size_t utf16Prefix(std::string_view text, std::size_t units);

} // namespace qx::cli::utf8
