#pragma once

#include <cstdint>
#include <cstring>

namespace qx::plugin::json {

// Whether the eight bytes at `bytes` are all bytes that a JSON string holds
// as they are: no quote, backslash or control byte, and with `asciiOnly` no
// byte of 0x80 or more.
template <bool asciiOnly = false> bool isPlainWord(const char* bytes)
{
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highs = 0x8080808080808080u;
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    const std::uint64_t quote = word ^ (ones * '"');
    const std::uint64_t backslash = word ^ (ones * '\\');
    std::uint64_t special = ((word - ones * 0x20) | (quote - ones) | (backslash - ones)) & ~word & highs;
    if (asciiOnly)
        special |= word & highs;
    return special == 0;
}

// The end of the run from `at` of bytes that a JSON string holds as they
// are: no quote, backslash or control byte, and with `asciiOnly` no byte of
// 0x80 or more. Eight bytes a step.
template <bool asciiOnly> std::size_t plainRunEnd(const char* data, std::size_t at, std::size_t size)
{
    while (size - at >= 8 && isPlainWord<asciiOnly>(data + at))
        at += 8;
    for (; at < size; ++at) {
        const auto c = static_cast<unsigned char>(data[at]);
        if (c < 0x20 || c == '"' || c == '\\' || (asciiOnly && c >= 0x80))
            break;
    }
    return at;
}

} // namespace qx::plugin::json
