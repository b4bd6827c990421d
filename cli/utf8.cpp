/*
 * Decodes and encodes UTF-8 one code point at a time and measures text in UTF-16 units. The
 * functions that walk a text all go through next, so they agree on malformed input: each rejected
 * byte counts as one U+FFFD, which is one unit. next reads text[pos] unchecked, so callers loop
 * only while pos is below the size.
 */
#include "cli/utf8.h"

namespace qx::cli::utf8 {

std::size_t sequenceLength(unsigned char lead)
{
    // Covers ASCII, continuation bytes, and 0xC0 and 0xC1, which could only start overlong forms.
    if (lead < 0xC2)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return 1;
}

char32_t next(std::string_view text, std::size_t& pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    const std::size_t length = sequenceLength(lead);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // ASCII has returned already, so length 1 means a stray byte here. The other test catches a
    // sequence cut off by the end.
    if (length == 1 || pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    // Keeps the lead's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82
    // AC gives 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if ((byte & 0xC0) != 0x80) {
            // Skipping only the lead keeps what follows: E2 41 42 gives U+FFFD, 'A', 'B'.
            ++pos;
            return 0xFFFD;
        }
        c = (c << 6) | (byte & 0x3F);
    }
    // Indexed by length, this rejects overlong forms such as E0 80 80.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return 0xFFFD;
    }
    pos += length;
    return c;
}

std::u32string codePoints(std::string_view text)
{
    std::u32string points;
    points.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();)
        points.push_back(next(text, pos));
    return points;
}

void append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (std::size_t pos = 0; pos < text.size();)
        units += next(text, pos) >= 0x10000 ? 2 : 1;
    return units;
}

std::size_t utf16Prefix(std::string_view text, std::size_t units)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        const std::size_t width = next(text, pos) >= 0x10000 ? 2 : 1;
        // With one unit left, a character of two stays out whole, so the position before it is
        // returned.
        if (width > units)
            return start;
        units -= width;
    }
    return pos;
}

} // namespace qx::cli::utf8
