/*
 * Parses JSON text into a Value by recursive descent, over a window of bytes that a Source can
 * move forward. When pos_ reaches the window's end, fill() drops what was read and loads more, so
 * pointers into data_ last until the next call that may fill. readValue chooses by the first byte;
 * arrays and objects call it again one level deeper and gather their contents on two shared
 * stacks. A failure keeps its first message and returns false up to document(), which then gives
 * no value. An ElementTap can take elements and see members during the reading.
 */
#pragma once

// The reader of the JSON value; included by value.h.

#include "byte_scan.h"
#include "staged_append.h"
#include "value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace qx::plugin::json {

namespace detail {

// The top value has depth 0 and a value at depth 64 is still read. So 65 arrays inside one another
// pass when the innermost is empty, while an element in it would be at depth 65 and fail. This
// bounds the recursion.
inline constexpr int maxDepth = 64;
// Whole numbers with at most this many digits are exact as doubles.
inline constexpr std::size_t exactDigitCount = 15;

// A Source over text that is in memory as a whole. It views the caller's bytes without copying, so
// they must outlive the parse.
class WholeText final : public Source {
public:
    explicit WholeText(std::string_view text)
        : text_(text)
    {
    }
    std::string_view window() const override { return text_; }
    // Returns false because nothing follows, but still drops the prefix: Reader reloads the window
    // afterwards and counts its positions from the new start.
    bool advance(std::size_t consumed) override
    {
        text_.remove_prefix(consumed);
        return false;
    }

private:
    std::string_view text_;
};

inline bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

inline bool isNumberByte(unsigned char c)
{
    return isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// Reads one document from one Source. It keeps a reference to the source and a pointer to the tap,
// both of which must outlive it; positions, stacks and error are not reset, so a Reader serves for
// one call of document().
class Reader {
public:
    Reader(Source& source, const ElementTap* tap, Numbers numbers)
        : source_(source)
        , tap_(tap)
        , numbers_(numbers)
    {
        load();
    }

    std::optional<Value> document(std::string* errorOut)
    {
        skipBlanks();
        Value value;
        if (readValue(value, 0)) {
            skipBlanks();
            if (!atEnd())
                fail("trailing characters");
        }
        // Tests the recorded error and not readValue's result, so trailing characters after a good
        // value are caught here too.
        if (!error_.empty()) {
            if (errorOut)
                *errorOut = error_;
            return std::nullopt;
        }
        return std::optional<Value>(std::move(value));
    }

private:
    Source& source_;
    const ElementTap* tap_;
    Numbers numbers_;
    // The visible window; positions in it are offsets, because load() may move the pointer.
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    // Bytes of the text dropped before data_.
    std::size_t base_ = 0;
    // Set once the source has said that no more follows; advance() is not called after that.
    bool ended_ = false;
    // The first failure's message; empty means none so far.
    std::string error_;
    // Keys from the top value to the one being read, while a tap listens.
    std::vector<const std::string*> path_;
    // Elements and members of the containers being read, innermost last.
    Array elementStack_;
    // A container remembers the stack's size when it starts, and what lies above that is its own.
    // Inner containers remove theirs before they return, so the outer one's contents are on top
    // again.
    Object::Members memberStack_;

    void load()
    {
        std::string_view window = source_.window();
        data_ = window.data();
        size_ = window.size();
    }

    // Makes more bytes visible, keeping those from `keep` on; `keep` moves with them.
    bool fill(std::size_t& keep)
    {
        if (ended_)
            return false;
        // `keep` must not be past pos_. With keep 90, pos_ 100 and size_ 100, 90 bytes go, pos_
        // becomes 10, base_ grows by 90, and the call succeeds if the new window holds more than
        // the 10 bytes kept.
        const std::size_t dropped = keep;
        ended_ = !source_.advance(dropped);
        base_ += dropped;
        pos_ -= dropped;
        keep = 0;
        const std::size_t before = size_ - dropped;
        load();
        return size_ > before;
    }

    bool fill()
    {
        std::size_t keep = pos_;
        return fill(keep);
    }

    // At least `count` bytes from the position, reading more when needed.
    bool available(std::size_t count)
    {
        // Loops because one fill may bring fewer bytes than are missing.
        while (size_ - pos_ < count) {
            if (!fill())
                return false;
        }
        return true;
    }

    bool atEnd() { return !available(1); }

    bool fail(const char* message)
    {
        // Keeps the first message, which is nearest to the cause. base_ + pos_ is the offset in
        // the whole text, whatever the window has dropped.
        if (error_.empty())
            error_ = std::string(message) + " at " + std::to_string(base_ + pos_);
        return false;
    }

    // Gives 0 at the end of the text. No token starts with 0, so callers fall into their normal
    // error branch without a test for the end.
    unsigned char peek() { return available(1) ? static_cast<unsigned char>(data_[pos_]) : 0; }

    void skipBlanks()
    {
        for (;;) {
            while (pos_ < size_) {
                char c = data_[pos_];
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                    return;
                ++pos_;
            }
            if (!fill())
                return;
        }
    }

    bool readValue(Value& out, int depth)
    {
        if (depth > maxDepth)
            return fail("nested too deep");
        const unsigned char c = peek();
        switch (c) {
        case '"': {
            std::string s;
            // The limit holds for string values on the tap's short path; keys are read without
            // one.
            if (!readString(s, shortened() ? tap_->shortLength : std::string::npos))
                return false;
            out = Value(std::move(s));
            return true;
        }
        case '[':
            return readArray(out, depth);
        case '{':
            return readObject(out, depth);
        case 't':
            return readWord(out, "true", Value(true));
        case 'f':
            return readWord(out, "false", Value(false));
        case 'n':
            return readWord(out, "null", Value());
        default:
            break;
        }
        if (c == '-' || isDigit(c))
            return readNumber(out);
        return fail("unexpected character");
    }

    // Does not look at what follows the word. In "truex" the x is left for the caller, which
    // reports it as trailing or as a missing comma or bracket.
    bool readWord(Value& out, std::string_view word, Value value)
    {
        if (!available(word.size()) || std::string_view(data_ + pos_, word.size()) != word)
            return fail("unexpected character");
        pos_ += word.size();
        out = std::move(value);
        return true;
    }

    // Gathers the whole run of number bytes first and leaves the grammar to number(). `start` goes
    // to fill() as the offset to keep, so a number cut by the window's end stays in one piece; the
    // view is made after the loop, when data_ no longer moves.
    bool readNumber(Value& out)
    {
        std::size_t start = pos_;
        ++pos_; // a '-' or a digit
        for (;;) {
            while (pos_ < size_ && isNumberByte(static_cast<unsigned char>(data_[pos_])))
                ++pos_;
            if (pos_ < size_ || !fill(start))
                break;
        }
        return number(out, std::string_view(data_ + start, pos_ - start));
    }

    bool number(Value& out, std::string_view run)
    {
        const bool negative = run.front() == '-';
        std::string_view digits = run.substr(negative ? 1 : 0);
        const bool whole = !digits.empty()
            && std::all_of(digits.begin(), digits.end(), [](char c) { return isDigit(static_cast<unsigned char>(c)); });
        // The short way for whole numbers skips from_chars. With Numbers::asWritten it is not
        // taken, so that the text is checked below before it is kept.
        if (whole && numbers_ == Numbers::values) {
            // For digits that are all zeros find_first_not_of gives npos, and the minimum with
            // size - 1 leaves one digit: "0" stays "0".
            digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
            if (digits.size() <= exactDigitCount) {
                // Fifteen digits reach 999999999999999, below 2^53 = 9007199254740992, so neither
                // the sum nor the cast loses anything.
                std::int64_t magnitude = 0;
                for (char c : digits)
                    magnitude = magnitude * 10 + (c - '0');
                const double x = static_cast<double>(magnitude);
                // Negated as a double, so that -0 keeps its sign.
                out = Value(negative ? -x : x);
                return true;
            }
        }
        double x = 0;
        auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), x);
        // strtod needs a terminated copy; its end is carried back to `run` for the check below.
        // 1e-999 comes out as a tiny value or 0 and passes, 1e999 as infinity and is refused
        // there.
        if (error == std::errc::result_out_of_range) {
            // Beyond the double range: strtod gives infinity or the nearest tiny value.
            const std::string copy(run);
            char* copyEnd = nullptr;
            x = std::strtod(copy.c_str(), &copyEnd);
            end = run.data() + (copyEnd - copy.c_str());
            error = std::errc();
        }
        // The whole run must have been used: in "1-2" parsing stops after the 1, and in "1e"
        // before the e, so both fail.
        if (error != std::errc() || end != run.data() + run.size() || !std::isfinite(x))
            return fail("bad number");
        if (numbers_ == Numbers::asWritten)
            out = Value::verbatim(std::string(run));
        else if (whole && std::fabs(x) >= 9007199254740992.0)
            out = Value::verbatim((negative ? "-" : "") + std::string(digits));
        else
            out = Value(x);
        // From 2^53 on, neighbouring whole numbers share a double: 9007199254740993 would become
        // 9007199254740992, so such numbers were kept as their digits. 9007199254740991 is still
        // stored as a double.
        return true;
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

    // Four hex digits at the position (known to be there); -1 (position after
    // the bad digit) when one is not.
    long readHex4()
    {
        // Callers check available(4) first, since nothing here tests the window's end.
        long unit = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = hexDigit(static_cast<unsigned char>(data_[pos_++]));
            if (digit < 0)
                return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    }

    // Expects a code point that is no surrogate and at most 0x10FFFF, which readUnicodeEscape
    // ensures. 0x20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82
    // AC.
    static void appendUtf8(StagedAppend& out, unsigned long cp)
    {
        char bytes[4];
        std::size_t length;
        if (cp < 0x80) {
            bytes[0] = static_cast<char>(cp);
            length = 1;
        } else if (cp < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
            bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
            length = 2;
        } else if (cp <= 0xFFFF) {
            bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
            bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
            length = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
            bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
            length = 4;
        }
        out.put(bytes, length);
    }

    bool readUnicodeEscape(StagedAppend& out)
    {
        if (!available(4))
            return fail("bad \\u escape");
        long unit = readHex4();
        if (unit < 0)
            return fail("bad \\u escape");
        unsigned long cp = static_cast<unsigned long>(unit);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (!available(2) || data_[pos_] != '\\' || data_[pos_ + 1] != 'u') {
                cp = 0xFFFD;
            } else {
                pos_ += 2;
                if (!available(4))
                    return fail("bad surrogate pair");
                long low = readHex4();
                // Also catches the -1 of a bad hex digit. A second escape that is no low surrogate
                // fails the parse.
                if (low < 0xDC00 || low > 0xDFFF)
                    return fail("bad surrogate pair");
                // For D83D DE00: 0x3D * 1024 = 0xF400, plus 0x200, plus 0x10000 gives 0x1F600. The
                // highest pair gives 0x10FFFF.
                cp = 0x10000 + (static_cast<unsigned long>(unit) - 0xD800) * 1024
                    + (static_cast<unsigned long>(low) - 0xDC00);
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low surrogate with no high one before it.
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
        return true;
    }

    // The byte a two-byte escape stands for, 0 for "u" and bad escapes.
    static char escaped(unsigned char e)
    {
        switch (e) {
        case '"':
            return '"';
        case '/':
            return '/';
        case '\\':
            return '\\';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
        }
    }

    // Copies plain bytes and two-byte escapes of the window into `out`; stops
    // at the closing quote, a control byte, a \u escape or the window's end.
    void copyPlainAndEscaped(StagedAppend& out)
    {
        constexpr std::size_t batch = 256;
        const char* data = data_;
        std::size_t at = pos_;
        const std::size_t size = size_;
        for (;;) {
            // Each input byte gives at most one output byte here.
            char* const start = out.space(batch);
            char* to = start;
            // The last step may start at input offset 247 of the batch and write 8 bytes, up to
            // offset 255, so it stays inside the 256 reserved.
            const std::size_t stop = std::min(size, at + batch - 8);
            bool special = false;
            while (at < stop) {
                if (size - at >= 8 && isPlainWord(data + at)) {
                    // Copies eight bytes at once after isPlainWord has found nothing special in
                    // them; near the end of the window or by a special byte the loop goes on byte
                    // by byte.
                    std::memcpy(to, data + at, 8);
                    to += 8;
                    at += 8;
                    continue;
                }
                const auto c = static_cast<unsigned char>(data[at]);
                if (c >= 0x20 && c != '"' && c != '\\') {
                    *to++ = static_cast<char>(c);
                    ++at;
                    continue;
                }
                // A backslash as the window's last byte gives 0 as well; readString then loads
                // more and decodes the escape itself.
                const char byte = c == '\\' && at + 1 < size ? escaped(static_cast<unsigned char>(data[at + 1])) : 0;
                if (byte == 0) {
                    special = true;
                    break;
                }
                *to++ = byte;
                at += 2;
            }
            out.commit(static_cast<std::size_t>(to - start));
            if (special || at >= size)
                break;
        }
        // Either the window is used up or pos_ is at a byte that readString has to decide on.
        pos_ = at;
    }

    bool readString(std::string& text, std::size_t limit = std::string::npos)
    {
        ++pos_; // the opening quote
        // Most strings hold no escape and lie whole in the window: one copy.
        const std::size_t run = plainRunEnd<false>(data_, pos_, size_);
        // The run must end at the quote, and not at an escape or the window's end, and fit the
        // limit. Otherwise pos_ has not moved and the slower way reads the string from its start.
        if (run < size_ && data_[run] == '"' && run - pos_ <= limit) {
            text.assign(data_ + pos_, run - pos_);
            pos_ = run + 1;
            return true;
        }
        StagedAppend out(text, limit);
        for (;;) {
            copyPlainAndEscaped(out);
            // fill() keeps from pos_, so the consumed part of the string is dropped; its text has
            // already gone to `out`.
            if (pos_ == size_) {
                if (!fill())
                    return fail("unterminated string");
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(data_[pos_++]);
            if (c == '"')
                return true;
            if (c != '\\')
                return fail("control character in string");
            if (!available(1))
                return fail("unterminated escape");
            const unsigned char e = static_cast<unsigned char>(data_[pos_++]);
            // Reached for a two-byte escape when the window ended between its bytes; the others
            // were decoded in copyPlainAndEscaped.
            if (const char byte = escaped(e)) {
                out.put(byte);
            } else if (e == 'u') {
                if (!readUnicodeEscape(out))
                    return false;
            } else {
                return fail("bad escape");
            }
        }
    }

    // Compares keys and not the depth, and path_ holds no entry for arrays, so strings in an array
    // under the path are shortened too. An empty shortPath turns this off.
    bool shortened() const
    {
        if (!tap_ || tap_->shortPath.empty() || path_.size() != tap_->shortPath.size())
            return false;
        for (std::size_t i = 0; i < path_.size(); ++i) {
            if (*path_[i] != tap_->shortPath[i])
                return false;
        }
        return true;
    }

    // Requires as many keys as levels, so there is no array on the way. In {"a":{"b":[1]}} the
    // inner array has depth 2 and two keys and can match a, b; in {"a":[{"b":[1]}]} it has depth 3
    // and does not.
    bool tapped(int depth) const
    {
        if (!tap_ || !tap_->take || path_.size() != tap_->path.size() || std::size_t(depth) != path_.size())
            return false;
        for (std::size_t i = 0; i < path_.size(); ++i) {
            if (*path_[i] != tap_->path[i])
                return false;
        }
        return true;
    }

    bool readArray(Value& out, int depth)
    {
        ++pos_;
        skipBlanks();
        Array elements;
        if (peek() == ']') {
            ++pos_;
            out = Value(std::move(elements));
            return true;
        }
        const bool tapped = this->tapped(depth);
        // An index and not an iterator, since the push_backs of this array and of those inside it
        // may move the stack.
        const std::size_t first = elementStack_.size();
        for (;;) {
            skipBlanks();
            Value element;
            if (!readValue(element, depth + 1))
                return false;
            // An element for which take() returns true is left out of the array, so a long array
            // need not be held in memory.
            if (!tapped || !tap_->take(element))
                elementStack_.push_back(std::move(element));
            skipBlanks();
            const unsigned char c = peek();
            if (c != ',' && c != ']')
                return fail("expected , or ]");
            ++pos_;
            if (c == ']') {
                const auto from = elementStack_.begin() + static_cast<std::ptrdiff_t>(first);
                // The count is known by now, so the elements move into storage of the right size;
                // the moved-from ones are then erased to uncover the outer container's.
                elements.assign(std::make_move_iterator(from), std::make_move_iterator(elementStack_.end()));
                elementStack_.erase(from, elementStack_.end());
                out = Value(std::move(elements));
                return true;
            }
        }
    }

    bool readObject(Value& out, int depth)
    {
        ++pos_;
        skipBlanks();
        if (peek() == '}') {
            ++pos_;
            out = Value(Object());
            return true;
        }
        const std::size_t first = memberStack_.size();
        for (;;) {
            skipBlanks();
            if (peek() != '"')
                return fail("expected a key");
            std::string key;
            if (!readString(key))
                return false;
            skipBlanks();
            if (peek() != ':')
                return fail("expected :");
            ++pos_;
            skipBlanks();
            // path_ points at this local key, so the entry must go before the key is moved into
            // memberStack_ and before a failure returns.
            if (tap_)
                path_.push_back(&key);
            Value value;
            const bool read = readValue(value, depth + 1);
            if (tap_)
                path_.pop_back();
            if (!read)
                return false;
            // Runs while key and value are still whole, before both are moved away. Only the depth
            // is compared, so members beside the tap's path are reported as well.
            if (tap_ && tap_->member && std::size_t(depth) < tap_->path.size())
                tap_->member(std::size_t(depth), key, value);
            memberStack_.emplace_back(std::move(key), std::move(value));
            skipBlanks();
            const unsigned char c = peek();
            if (c != ',' && c != '}')
                return fail("expected , or }");
            ++pos_;
            if (c == '}') {
                const auto from = memberStack_.begin() + static_cast<std::ptrdiff_t>(first);
                // Members arrive in the order of the text, and a repeated key is handed on as
                // often as it occurs.
                Object::Members members(std::make_move_iterator(from), std::make_move_iterator(memberStack_.end()));
                memberStack_.erase(from, memberStack_.end());
                out = Value(Object::fromMembers(std::move(members)));
                return true;
            }
        }
    }
};

} // namespace detail

// Reads text in memory, without a tap. Strings are copied into the Value, so `text` may go once
// this returns.
inline std::optional<Value> parse(std::string_view text, std::string* error, Numbers numbers)
{
    detail::WholeText whole(text);
    return detail::Reader(whole, nullptr, numbers).document(error);
}

// Reads from a source that may deliver the text in parts, with whole numbers of 2^53 or more kept
// as digits. `tap` may be null.
inline std::optional<Value> parse(Source& source, std::string* error, const ElementTap* tap)
{
    return detail::Reader(source, tap, Numbers::values).document(error);
}

} // namespace qx::plugin::json
