/*
 * Turns a value tree into compact JSON text by walking it recursively and appending to one
 * caller-owned string, which is never cleared first. Strings and object keys go through the same
 * escaping, which stages its output in a buffer and passes valid UTF-8 through unchanged. Numbers
 * are given back as their stored text when they have one, otherwise formatted from the double.
 * Object members come out in the sorted order the object keeps, so insertion order doesn't affect
 * the text.
 */
#pragma once

// The writer of the JSON value; included by value.h.

#include "byte_scan.h"
#include "staged_append.h"
#include "value.h"

#include <charconv>
#include <cmath>

namespace qx::plugin::json {

namespace detail {

inline void writeNumber(std::string& out, const Value& value)
{
    // Stored digits go out untouched, because a trip through double could change them:
    // 9007199254740993 would come back as 9007199254740992.
    if (const std::string& digits = value.verbatimText(); !digits.empty()) {
        out += digits;
        return;
    }
    const double x = value.asNumber();
    char buffer[64];
    std::to_chars_result written;
    // Whole numbers below 1e15 fit a long long exactly and print without fraction or exponent, so
    // 1.0 gives 1 and -0.0 gives 0. The size test must precede the cast, which is undefined for
    // values out of range. Others get 17 significant digits, enough to read back the same double;
    // 0.1 becomes 0.10000000000000001.
    if (std::floor(x) == x && std::fabs(x) < 1e15)
        written = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(x));
    else
        written = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 17);
    out.append(buffer, written.ptr);
}

inline bool isContinuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// Length of the well-formed UTF-8 sequence at text[i] (lead byte >= 0x80), or 0.
inline std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The second byte's range narrows for four leads: E0 and F0 would otherwise admit overlong
    // forms, ED surrogates, and F4 code points above U+10FFFF.
    unsigned char secondLow = 0x80, secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            secondLow = 0xA0;
        else if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            secondLow = 0x90;
        else if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below, which would run past the end on a truncated sequence.
    if (text.size() - i < length)
        return 0;
    if (byte(i + 1) < secondLow || byte(i + 1) > secondHigh)
        return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (!isContinuation(byte(i + k)))
            return 0;
    }
    return length;
}

} // namespace detail

inline void appendEscaped(std::string& text, std::string_view bytes)
{
    static constexpr char hex[] = "0123456789abcdef";
    StagedAppend out(text);
    out.put('"');
    // Bytes from here up to i are accepted but not yet written; valid multibyte sequences just
    // extend this run.
    std::size_t copied = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        i = plainRunEnd<true>(bytes.data(), i, bytes.size());
        if (i == bytes.size())
            break;
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80) {
            if (std::size_t length = detail::utf8SequenceLength(bytes, i)) {
                i += length;
                continue;
            }
        }
        // For a"b this writes a, the switch writes the escaped quote, and b follows after the
        // loop.
        out.put(bytes.data() + copied, i - copied);
        switch (c) {
        case '\t':
            out.put("\\t", 2);
            break;
        case '\n':
            out.put("\\n", 2);
            break;
        case '\r':
            out.put("\\r", 2);
            break;
        case '"':
            out.put("\\\"", 2);
            break;
        case '\\':
            out.put("\\\\", 2);
            break;
        default:
            if (c < 0x20) {
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
                out.put(escaped, sizeof escaped);
            } else {
                out.put("\xEF\xBF\xBD", 3);
            }
        }
        // Steps over one byte only, so ED A0 80 yields three replacement characters.
        copied = ++i;
    }
    out.put(bytes.data() + copied, bytes.size() - copied);
    out.put('"');
}

inline std::string escape(std::string_view text)
{
    std::string out;
    // The staging buffer is flushed when this call returns, so the string is complete here.
    appendEscaped(out, text);
    return out;
}

inline void write(std::string& out, const Value& value)
{
    switch (value.kind()) {
    case Kind::Null:
        out += "null";
        break;
    case Kind::Bool:
        out += value.asBool() ? "true" : "false";
        break;
    case Kind::Number:
        detail::writeNumber(out, value);
        break;
    case Kind::String:
        appendEscaped(out, value.asString());
        break;
    case Kind::Array: {
        out += '[';
        bool first = true;
        for (const Value& element : value.asArray()) {
            if (!first)
                out += ',';
            first = false;
            write(out, element);
        }
        out += ']';
        break;
    }
    case Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : value.asObject()) {
            if (!first)
                out += ',';
            first = false;
            appendEscaped(out, key);
            out += ':';
            write(out, member);
        }
        out += '}';
        break;
    }
    }
}

inline std::string dump(const Value& value)
{
    std::string out;
    write(out, value);
    return out;
}

} // namespace qx::plugin::json
