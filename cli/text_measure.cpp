/*
 * Measures text and turns numbers and times into short strings for people. displayWidth and
 * toLower both walk UTF-8, taking ASCII bytes directly and leaving the rest to utf8::next, which
 * moves the position past one character. The only state kept between calls is the locale that
 * toLower uses.
 */
#include "cli/text_measure.h"

#include "cli/utf8.h"

#include <cstdio>
#include <cwctype>
#include <locale.h>

namespace qx::cli {

namespace {

// Both ends of a range belong to it. A character outside the ranges counts as one column.
bool isWide(char32_t c)
{
    static constexpr struct {
        char32_t first, last;
    } ranges[] = {
        {0x1100, 0x115F},
        {0x2E80, 0x303E},
        {0x3041, 0x4DBF},
        {0x4E00, 0xA4CF},
        {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF},
        {0xFE30, 0xFE4F},
        {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},
        {0x20000, 0x3FFFD},
    };
    for (const auto& range : ranges) {
        if (c >= range.first && c <= range.last)
            return true;
    }
    return false;
}

// Case mapping of the whole of Unicode, whatever locale the process runs in.
locale_t unicodeLocale()
{
    // Created at the first call and kept for the life of the process. It is null when the system
    // has no such locale, and toLower then leaves non-ASCII letters as they are.
    static locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

std::size_t encodedLength(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

std::size_t displayWidth(std::string_view text)
{
    std::size_t width = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            ++pos;
            ++width;
            continue;
        }
        width += isWide(utf8::next(text, pos)) ? 2 : 1;
    }
    return width;
}

std::string toLower(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            result += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte);
            ++pos;
            continue;
        }
        std::size_t start = pos;
        char32_t c = utf8::next(text, pos);
        locale_t locale = unicodeLocale();
        char32_t lower = locale ? static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale)) : c;
        // A lower form of another length would shift all later positions. The Kelvin sign takes
        // three bytes and its lower form "k" one, so it stays. U+FFFD keeps its source bytes,
        // whatever they were.
        if (c != 0xFFFD && encodedLength(lower) == pos - start)
            utf8::append(result, lower);
        else
            result.append(text.substr(start, pos - start));
    }
    return result;
}

std::string sizeText(std::int64_t bytes)
{
    if (bytes < 0)
        return "-";
    if (bytes < 1024)
        return std::to_string(bytes) + " B";
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB", "PB"};
    double x = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // Stops at PB, the last unit, so the index stays inside the table.
    while (x >= 1024 && unit < 4) {
        x /= 1024;
        ++unit;
    }
    char buffer[32];
    // The bound is 9.95 and not 10, because 9.96 with one decimal would print as "10.0".
    std::snprintf(buffer, sizeof buffer, x < 9.95 ? "%.1f %s" : "%.0f %s", x, units[unit]);
    return buffer;
}

std::string timeText(std::string_view modified)
{
    // The length is tested first, as the positions after it must exist. Seconds and zone are cut
    // off with no conversion.
    if (modified.size() >= 16 && modified[4] == '-' && modified[7] == '-'
        && (modified[10] == 'T' || modified[10] == ' ') && modified[13] == ':') {
        std::string result(modified.substr(0, 16));
        result[10] = ' ';
        return result;
    }
    if (modified.empty())
        return "-";
    return std::string(modified);
}

std::string groupDigits(std::int64_t number)
{
    // Negated as unsigned, since the smallest int64 has no positive counterpart.
    unsigned long long magnitude
        = number < 0 ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
    std::string digits = std::to_string(magnitude);
    std::string result;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: in 1234567 before the 2
        // (6 left) and the 5 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            result += ',';
        result += digits[i];
    }
    return number < 0 ? "-" + result : result;
}

} // namespace qx::cli
