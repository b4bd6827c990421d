#pragma once

#include "extract/extract_result.h"

#include <cstdint>
#include <string_view>

namespace qx::extract {

// The one text builder: clean UTF-8 lines under a byte limit, with spans.
// Whitespace is folded, invisible characters dropped, lines never empty and
// never ending in blanks. Once the limit is hit the result is truncated and
// every further write does nothing.
class TextSink {
public:
    TextSink(ExtractResult& result, std::uint64_t limit);

    void putChar(char32_t c);
    void putUtf8(std::string_view bytes);
    void putUtf16(std::u16string_view units);
    void putUtf16(char16_t unit) { putUtf16(std::u16string_view(&unit, 1)); }
    void space();
    void tab() { putChar(U'\t'); }
    void newLine();
    void beginSpan(SpanKind kind, std::uint32_t value, std::uint16_t string);
    std::uint16_t addString(std::string_view bytes);
    void finish();

    bool truncated() const { return result_.truncated; }
    char32_t lastCodePoint() const { return lastCodePoint_; }
    std::uint64_t lineStart() const { return lineStart_; }

private:
    // Printable ASCII other than space: appended as it is, never folded.
    static bool isVisibleAscii(char32_t c) { return c >= 0x21 && c <= 0x7E; }
    // Appends the run of visible ASCII (with single spaces) that `units`
    // begins with; its length.
    template <typename Unit> std::size_t putVisibleAscii(const Unit* units, std::size_t n);
    bool atLineStart() const { return result_.text.size() == lineStart_; }
    void appendCodePoint(char32_t c);
    void endLine();
    void recordPendingSpan();

    ExtractResult& result_;
    std::uint64_t limit_;
    std::uint64_t lineStart_;
    std::uint32_t line_ = 1;
    char32_t lastCodePoint_ = 0;
    bool spanPending_ = false;
    Span pendingSpan_;
    char16_t highSurrogate_ = 0;
};

// Han, kana, hangul and the CJK punctuation and full-width forms.
bool isCjk(char32_t c);

} // namespace qx::extract
