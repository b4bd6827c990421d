/*
 * Builds the result's text character by character. Each put method decodes or classifies its input
 * and hands what is kept to appendCodePoint, which enforces the limit; plain ASCII goes in runs by
 * a faster path under the same rules. Folding rests on lastCodePoint_ and lineStart_, so nothing
 * else may change the text while the sink is in use. beginSpan only notes a span, and the next
 * line's first character stores it. finish must come last, since it closes the open line and
 * settles a half-read surrogate pair.
 */
#include "extract/text_sink.h"

#include "extract/bytes.h"

#include <algorithm>

namespace qx::extract {

namespace {

// Tab and LF are left out because putChar handles them first. CR counts as a blank, so the one in
// a CRLF is trimmed when the line ends.
bool isBlankLike(char32_t c)
{
    return c <= 0x08 || (c >= 0x0B && c <= 0x20) || (c >= 0x7F && c <= 0xA0) || (c >= 0x2000 && c <= 0x200A)
        || c == 0x202F || c == 0x205F;
}

bool isDropped(char32_t c)
{
    return c == 0xAD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
}

int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

TextSink::TextSink(ExtractResult& result, std::uint64_t limit)
    : result_(result)
    , limit_(limit)
    , lineStart_(result.text.size())
{
}

void TextSink::putChar(char32_t c)
{
    if (result_.truncated)
        return;
    if (c == U'\n') {
        newLine();
        return;
    }
    if (c == U'\t') {
        if (atLineStart() || lastCodePoint_ == U'\t')
            return;
        // A tab outranks the space before it: "a", space, tab, "b" becomes "a", tab, "b".
        if (lastCodePoint_ == U' ')
            result_.text.pop_back();
        appendCodePoint(U'\t');
        return;
    }
    if (isBlankLike(c)) {
        space();
        return;
    }
    if (isDropped(c))
        return;
    // Surrogates and values past U+10FFFF have no valid UTF-8 form.
    if ((c >= 0xD800 && c <= 0xDFFF) || c >= 0x110000)
        c = 0xFFFD;
    appendCodePoint(c);
}

void TextSink::space()
{
    if (result_.truncated || atLineStart() || lastCodePoint_ == U' ' || lastCodePoint_ == U'\t')
        return;
    appendCodePoint(U' ');
}

void TextSink::appendCodePoint(char32_t c)
{
    const int n = utf8Length(c);
    std::string& text = result_.text;
    // One byte is kept back for the LF, so endLine can close the line within the limit. With a
    // limit of 10, nine ASCII characters fit and the tenth truncates.
    if (text.size() + n + 1 > limit_) {
        result_.truncated = true;
        highSurrogate_ = 0;
        endLine();
        spanPending_ = false;
        return;
    }
    if (spanPending_ && atLineStart()) {
        spanPending_ = false;
        recordPendingSpan();
    }
    appendUtf8(c, text);
    lastCodePoint_ = c;
}

void TextSink::recordPendingSpan()
{
    Span span = pendingSpan_;
    span.line = line_;
    auto& spans = result_.spans;
    if (spans.empty()) {
        if (span.kind != SpanKind::None)
            spans.push_back(span);
        return;
    }
    Span& last = spans.back();
    if (last.line == span.line) {
        last = span;
        return;
    }
    if (span.kind == last.kind && span.string == last.string) {
        std::uint64_t expected
            = span.kind == SpanKind::Row ? std::uint64_t(last.value) + (span.line - last.line) : last.value;
        if (span.value == expected)
            return;
    }
    spans.push_back(span);
}

void TextSink::endLine()
{
    std::string& text = result_.text;
    if (text.size() == lineStart_)
        return;
    while (text.size() > lineStart_ && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (text.size() > lineStart_) {
        text.push_back('\n');
        ++line_;
    }
    lineStart_ = text.size();
}

void TextSink::newLine()
{
    if (atLineStart())
        return;
    endLine();
    lastCodePoint_ = 0;
}

// Needs n of at least 1 and a visible first character. The run stops at a second space in a row,
// so for "a b", two spaces and "c" it ends with the first of the two, and the caller's next step
// folds the other.
template <typename Unit> std::size_t TextSink::putVisibleAscii(const Unit* units, std::size_t n)
{
    // Single spaces between visible characters stay as they are, too.
    std::size_t run = 1;
    for (Unit previous = units[0]; run < n; ++run) {
        const Unit u = units[run];
        if (!(isVisibleAscii(u) || (u == ' ' && previous != ' ')))
            break;
        previous = u;
    }
    // The first character may start a line (and record a pending span); the
    // rest only append, as far as the limit leaves room for them and the LF.
    appendCodePoint(char32_t(units[0]));
    if (result_.truncated || run == 1)
        return run;
    std::string& text = result_.text;
    const std::uint64_t room = limit_ > text.size() + 1 ? limit_ - text.size() - 1 : 0;
    const std::size_t taken = static_cast<std::size_t>(std::min<std::uint64_t>(run - 1, room));
    if constexpr (sizeof(Unit) == 1) {
        text.append(reinterpret_cast<const char*>(units + 1), taken);
    } else {
        const std::size_t at = text.size();
        text.resize(at + taken);
        for (std::size_t k = 0; k < taken; ++k)
            text[at + k] = static_cast<char>(units[1 + k]);
    }
    if (taken > 0)
        lastCodePoint_ = char32_t(units[taken]);
    // No room for the rest: this call finds the limit reached, closes the line and marks the
    // result truncated.
    if (taken < run - 1)
        appendCodePoint(char32_t(units[1 + taken]));
    return run;
}

void TextSink::putUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n && !result_.truncated) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (isVisibleAscii(b)) {
            i += putVisibleAscii(reinterpret_cast<const unsigned char*>(bytes.data()) + i, n - i);
            continue;
        }
        if (b < 0x80) {
            putChar(b);
            ++i;
            continue;
        }
        int length = 0;
        char32_t minimum = 0;
        // Bytes 80 to C1 and F5 to FF cannot begin a character and leave length 0.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            minimum = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            minimum = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            minimum = 0x10000;
        }
        bool good = length > 0 && i + length <= n;
        char32_t value = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        for (int k = 1; good && k < length; ++k) {
            unsigned char cb = static_cast<unsigned char>(bytes[i + k]);
            if (cb < 0x80 || cb > 0xBF)
                good = false;
            else
                value = (value << 6) | (cb & 0x3F);
        }
        // The minimum rejects overlong forms: E0 80 80 decodes to 0, below 0x800. Only one byte is
        // then skipped, so decoding resumes at the very next byte.
        if (good && value >= minimum && value <= 0x10FFFF) {
            putChar(value);
            i += length;
        } else {
            appendCodePoint(0xFFFD);
            ++i;
        }
    }
}

void TextSink::putUtf16(std::u16string_view units)
{
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (result_.truncated)
            return;
        const char16_t u = units[i];
        if (!highSurrogate_ && isVisibleAscii(u)) {
            // The loop's own increment adds the last 1.
            i += putVisibleAscii(units.data() + i, units.size() - i) - 1;
            continue;
        }
        // The high half may come from an earlier call, so a pair split between two calls still
        // joins.
        if (highSurrogate_) {
            char16_t h = highSurrogate_;
            highSurrogate_ = 0;
            if (u >= 0xDC00 && u <= 0xDFFF) {
                // The constant is 0xD800 * 1024 + 0xDC00 - 0x10000; D83D DE00 gives U+1F600.
                putChar(char32_t(h) * 1024 + u - 0x35FDC00);
                continue;
            }
            appendCodePoint(0xFFFD);
            if (result_.truncated)
                return;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            highSurrogate_ = u;
        else
            putChar(u);
    }
}

void TextSink::beginSpan(SpanKind kind, std::uint32_t value, std::uint16_t string)
{
    if (result_.truncated)
        return;
    newLine();
    pendingSpan_ = Span{line_, value, string, kind};
    spanPending_ = true;
}

std::uint16_t TextSink::addString(std::string_view bytes)
{
    // Indexes must fit 16 bits; the last one given out is 65534.
    if (result_.strings.size() >= 65535)
        return noString;
    std::string entry(bytes.substr(0, 255));
    for (char& c : entry)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    result_.strings.push_back(std::move(entry));
    return static_cast<std::uint16_t>(result_.strings.size() - 1);
}

void TextSink::finish()
{
    if (highSurrogate_) {
        highSurrogate_ = 0;
        if (!result_.truncated)
            appendCodePoint(0xFFFD);
    }
    endLine();
    // A span that no text followed is dropped.
    spanPending_ = false;
}

bool isCjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF)
        || (c >= 0x20000 && c <= 0x323AF);
}

} // namespace qx::extract
