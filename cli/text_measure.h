#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Small text functions for people: columns, sizes, times, digit groups.
namespace qx::cli {

// Terminal columns of a text: East Asian wide characters take two.
std::size_t displayWidth(std::string_view text);

// Lower case, each character kept at its byte length, so positions found in
// the result are positions in the input.
std::string toLower(std::string_view text);

// "1023 B", "1.5 KB", "118 MB"; "-" for a negative size.
std::string sizeText(std::int64_t bytes);

// "2025-03-07 14:05" of "2025-03-07T14:05:09Z"; another form unchanged; "-" when empty.
std::string timeText(std::string_view modified);

// "-1,234,567".
std::string groupDigits(std::int64_t number);

} // namespace qx::cli
