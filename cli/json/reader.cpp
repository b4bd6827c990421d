/*
 * Parses a whole JSON text held in memory into a Value by recursive descent. document reads one
 * value through readValue, which picks a reader by the first byte; arrays and objects call back
 * into readValue one level deeper. The readers share one position that only moves forward and one
 * error slot: the first failure fills the slot, each caller passes the empty result up, and
 * document then returns no value. Blanks are skipped by the callers, so readValue expects to stand
 * on the first byte of a value.
 */
#include "cli/json/value.h"

#include <cmath>
#include <cstdlib>

namespace qx::plugin::json {

namespace {

// Bounds the recursion. The top value has depth 0, so 65 nested arrays are read when the innermost
// is empty, while an element inside that one would have depth 65 and fail.
constexpr int maxDepth = 64;

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::optional<Value> document(std::string* errorOut)
    {
        skipBlanks();
        std::optional<Value> value = readValue(0);
        if (value) {
            skipBlanks();
            if (pos_ != text_.size())
                fail("trailing characters");
        }
        // Also catches text after a complete value: "1 2" reads 1, then records an error, and the
        // value is dropped.
        if (!error_.empty()) {
            if (errorOut)
                *errorOut = error_;
            return std::nullopt;
        }
        return value;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::string error_;

    // Only the first error is kept, with the position at the moment of the call, which may already
    // be past the offending byte.
    std::nullopt_t fail(const char* message)
    {
        if (error_.empty())
            error_ = std::string(message) + " at " + std::to_string(pos_);
        return std::nullopt;
    }

    // Gives 0 at the end, a byte that no caller accepts, so the end of the text falls into the
    // error branches.
    unsigned char peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : 0; }
    bool atEnd() const { return pos_ >= text_.size(); }

    void skipBlanks()
    {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++pos_;
        }
    }

    std::optional<Value> readValue(int depth)
    {
        if (depth > maxDepth)
            return fail("nested too deep");
        switch (peek()) {
        case '"': {
            std::string s;
            if (!readString(s))
                return std::nullopt;
            return Value(std::move(s));
        }
        case '[': return readArray(depth);
        case '{': return readObject(depth);
        case 't': return readWord("true", Value(true));
        case 'f': return readWord("false", Value(false));
        case 'n': return readWord("null", Value());
        default: break;
        }
        unsigned char c = peek();
        if (!atEnd() && (c == '-' || (c >= '0' && c <= '9')))
            return readNumber();
        return fail("unexpected character");
    }

    std::optional<Value> readWord(std::string_view word, Value value)
    {
        // substr stops at the end of the text, so a cut-off "tru" compares unequal. What follows
        // the word is left to the callers: "truex" fails there.
        if (text_.substr(pos_, word.size()) != word)
            return fail("unexpected character");
        pos_ += word.size();
        return value;
    }

    std::optional<Value> readNumber()
    {
        const std::size_t start = pos_;
        if (peek() == '-')
            ++pos_;
        // Collects the longest run of bytes that can occur in a number and lets strtod judge it.
        // The whole run must be used up: for "1-2" strtod stops after the 1, so the text is
        // refused.
        while (!atEnd()) {
            unsigned char c = peek();
            if ((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')
                ++pos_;
            else
                break;
        }
        // The copy ends in a zero byte, which strtod needs and the view does not promise.
        const std::string run(text_.substr(start, pos_ - start));
        char* end = nullptr;
        const double number = std::strtod(run.c_str(), &end);
        // A number too large for a double, such as 1e999, comes back infinite and fails here.
        if (end == run.c_str() || end != run.c_str() + run.size() || !std::isfinite(number))
            return fail("bad number");
        return Value(number);
    }

    static int hexDigit(unsigned char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Four hex digits at the position; -1 (position after the bad digit) when one is not.
    long readHex4()
    {
        long unit = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hexDigit(static_cast<unsigned char>(text_[pos_++]));
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }

    // The high bits of the first byte tell the length, and each further byte carries six bits:
    // 0x20AC gives 0xE2, 0x82, 0xAC.
    static void appendUtf8(std::string& out, unsigned long cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp <= 0xFFFF) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool readUnicodeEscape(std::string& out)
    {
        // readHex4 does not check for the end, so four bytes must be left before each call.
        if (text_.size() - pos_ < 4)
            return fail("bad \\u escape"), false;
        long unit = readHex4();
        if (unit < 0)
            return fail("bad \\u escape"), false;
        unsigned long cp = static_cast<unsigned long>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (text_.size() - pos_ < 2 || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') {
                cp = 0xFFFD;
            } else {
                pos_ += 2;
                if (text_.size() - pos_ < 4)
                    return fail("bad surrogate pair"), false;
                long low = readHex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    return fail("bad surrogate pair"), false;
                // Each half brings ten bits: D83D and DE00 give 0x10000 + 0x3D * 1024 + 0x200 =
                // 0x1F600.
                cp = 0x10000 + (static_cast<unsigned long>(unit) - 0xD800) * 1024
                    + (static_cast<unsigned long>(low) - 0xDC00);
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
        return true;
    }

    bool readString(std::string& out)
    {
        ++pos_;  // the opening quote
        for (;;) {
            if (atEnd())
                return fail("unterminated string"), false;
            unsigned char c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return fail("control character in string"), false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (atEnd())
                return fail("unterminated escape"), false;
            unsigned char e = static_cast<unsigned char>(text_[pos_++]);
            switch (e) {
            case '"': out += '"'; break;
            case '/': out += '/'; break;
            case '\\': out += '\\'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u':
                if (!readUnicodeEscape(out))
                    return false;
                break;
            default: return fail("bad escape"), false;
            }
        }
    }

    std::optional<Value> readArray(int depth)
    {
        ++pos_;
        skipBlanks();
        Array elements;
        if (peek() == ']') {
            ++pos_;
            return Value(std::move(elements));
        }
        for (;;) {
            skipBlanks();
            std::optional<Value> element = readValue(depth + 1);
            if (!element)
                return std::nullopt;
            elements.push_back(std::move(*element));
            skipBlanks();
            // Checked before the byte is taken, because peek is bounded and the indexing below is
            // not. After a comma the loop demands another value, so "[1,]" fails.
            if (peek() != ',' && peek() != ']')
                return fail("expected , or ]");
            if (text_[pos_++] == ']')
                return Value(std::move(elements));
        }
    }

    std::optional<Value> readObject(int depth)
    {
        ++pos_;
        skipBlanks();
        Object members;
        if (peek() == '}') {
            ++pos_;
            return Value(std::move(members));
        }
        for (;;) {
            skipBlanks();
            // Reached also after a comma, so a closing brace there is an error.
            if (peek() != '"')
                return fail("expected a key");
            std::string key;
            if (!readString(key))
                return std::nullopt;
            skipBlanks();
            if (peek() != ':')
                return fail("expected :");
            ++pos_;
            skipBlanks();
            std::optional<Value> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            // Of repeated keys the last one stays: {"a":1,"a":2} gives a = 2.
            members.insert_or_assign(std::move(key), std::move(*value));
            skipBlanks();
            if (peek() != ',' && peek() != '}')
                return fail("expected , or }");
            if (text_[pos_++] == '}')
                return Value(std::move(members));
        }
    }
};

}  // namespace

std::optional<Value> parse(std::string_view text, std::string* error)
{
    return Reader(text).document(error);
}

}  // namespace qx::plugin::json
