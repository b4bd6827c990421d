/*
 * Turns a Value tree into compact JSON text, with no spaces or line breaks between tokens. dump
 * starts with an empty string and write appends to it, calling itself for the elements of arrays
 * and the members of objects, so the recursion goes as deep as the value is nested. String values
 * and object keys both go through escape, which also replaces bytes that are not well-formed
 * UTF-8.
 */
#include "cli/json/value.h"

#include <cmath>
#include <cstdio>

namespace qx::plugin::json {

namespace {

void writeNumber(std::string& out, double x)
{
    // Whole numbers below 1e15 in magnitude print without a point or exponent, so 3.0 gives 3; the
    // bound also keeps the cast within long long.
    if (std::floor(x) == x && std::fabs(x) < 1e15) {
        out += std::to_string(static_cast<long long>(x));
        return;
    }
    char buffer[64];
    // 17 significant digits are enough to read the same double back; 0.1 comes out as
    // 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    out += buffer;
}

bool isContinuation(unsigned char c)
{
    return c >= 0x80 && c <= 0xBF;
}

// Length of the well-formed UTF-8 sequence at text[i] (lead byte >= 0x80), or 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    // The second byte's range is narrowed after four leads: E0 and F0 would otherwise allow
    // overlong forms, ED surrogates, and F4 code points above U+10FFFF.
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
    // Must come before the later bytes are read, as the text may end in mid-sequence.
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

}  // namespace

std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        if (std::size_t length = utf8SequenceLength(text, i)) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // One byte is replaced at a time and the scan resumes at the next, so E2 82 41 gives
            // two replacement characters and then A.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
    return out;
}

void write(std::string& out, const Value& value)
{
    switch (value.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += value.asBool() ? "true" : "false"; break;
    case Kind::Number: writeNumber(out, value.asNumber()); break;
    case Kind::String: out += escape(value.asString()); break;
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
            out += escape(key);
            out += ':';
            write(out, member);
        }
        out += '}';
        break;
    }
    }
}

std::string dump(const Value& value)
{
    std::string out;
    write(out, value);
    return out;
}

}  // namespace qx::plugin::json
