#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::extract {

// The outcome of a request, sent as one byte.
enum class Status : std::uint8_t {
    Done = 0,
    NoText = 1,
    Encrypted = 2,
    Unsupported = 3,
    Damaged = 4,
};

enum class SpanKind : std::uint8_t { None = 0, Page = 1, Slide = 2, Row = 3 };

inline constexpr std::uint16_t noString = 0xFFFF;

// From `line` on the text belongs to page, slide or row `value` (a row grows
// by one with each further line) until the next span.
struct Span {
    std::uint32_t line = 1;
    std::uint32_t value = 0;
    std::uint16_t string = noString;
    SpanKind kind = SpanKind::None;
};

struct ExtractResult {
    std::string text;
    std::vector<Span> spans;
    std::vector<std::string> strings;
    bool truncated = false;

    void clear() { *this = ExtractResult(); }
};

struct ExtractOptions {
    std::uint64_t textLimit = 0x10000000;
    std::uint32_t codePage = 0;
    std::uint64_t zipBudget = 0x40000000;
};

// A preview picture: BGRA rows top to bottom, alpha 255.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t sourceWidth = 0;
    std::uint32_t sourceHeight = 0;
    std::vector<unsigned char> pixels;
};

} // namespace qx::extract
