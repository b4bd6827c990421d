/*
 * Checks how TextSink turns characters into folded lines of UTF-8, and how it records spans and
 * strings beside them. Text goes in through putUtf8, putUtf16 or putChar, beginSpan marks what the
 * following text belongs to, and finish() closes the last line; after that the tests read the
 * ExtractResult that the sink was filling.
 */
#include "extract/text_sink.h"

#include <gtest/gtest.h>

using namespace qx::extract;

namespace {

// Uses a new sink for each text. finish() adds the closing line break, which is why each expected
// text ends in one.
std::string fold(std::string_view utf8, std::uint64_t limit = 1000)
{
    ExtractResult result;
    TextSink sink(result, limit);
    sink.putUtf8(utf8);
    sink.finish();
    return result.text;
}

} // namespace

TEST(TextSink, FoldsBlanksTabsAndControls)
{
    // Blanks around a line break vanish and a tab wins over the spaces next to it. Soft hyphens
    // and zero-width spaces are dropped. In "\xC3\x28" the lead byte lacks its continuation, so it
    // becomes U+FFFD and the "(" is kept; an encoded surrogate gives one U+FFFD for its three
    // bytes, while "\xF5\x80" gives two.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a \t\r\n b", "a\nb\n"},
        {"x \ty", "x\ty\n"},
        {"x\t y", "x\ty\n"},
        {"  lead  trail  ", "lead trail\n"},
        {"a\n\n\n b", "a\nb\n"},
        {"soft\xC2\xADhy\xE2\x80\x8Bphen", "softhyphen\n"},
        {"no\xC2\xA0"
         "break",
            "no break\n"},
        {"\xC3\x28", "\xEF\xBF\xBD(\n"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\n"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80\n"},
        {"\xF5\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fold(c.in), c.out) << c.in;
}

TEST(TextSink, JoinsSurrogatePairsAcrossCalls)
{
    ExtractResult result;
    TextSink sink(result, 100);
    sink.putUtf16(u'\xD83D');
    sink.putUtf16(u'\xDE00');
    // A high surrogate followed by "A" becomes U+FFFD and the "A" survives; the one put last is
    // replaced when finish() finds no partner. The literal is split because "A" would otherwise be
    // read as another hex digit.
    sink.putUtf16(std::u16string_view(u"\xD83D"
                                      u"A"));
    sink.putUtf16(u'\xD83D');
    sink.finish();
    EXPECT_EQ(result.text,
        "\xF0\x9F\x98\x80\xEF\xBF\xBD"
        "A\xEF\xBF\xBD\n");
}

// The limit counts the closing line break, so 10 bytes leave room for 9 letters. Once cut, the
// sink ignores further text and spans.
TEST(TextSink, StopsAtTheLimitWithAWholeLine)
{
    ExtractResult result;
    TextSink sink(result, 10);
    sink.putUtf8("abcdefghijkl");
    sink.finish();
    EXPECT_EQ(result.text, "abcdefghi\n");
    EXPECT_TRUE(result.truncated);
    sink.putUtf8("more");
    sink.beginSpan(SpanKind::Page, 2, noString);
    EXPECT_EQ(result.text, "abcdefghi\n");
    EXPECT_TRUE(result.spans.empty());
}

TEST(TextSink, RecordsSpansAtTheirFirstCharacter)
{
    ExtractResult result;
    TextSink sink(result, 1000);
    sink.beginSpan(SpanKind::Page, 1, noString);
    sink.putUtf8("one");
    sink.beginSpan(SpanKind::Page, 2, noString);
    // Page 2 gets no text before page 3 begins, so it leaves no span. The text becomes the lines
    // "one", "three" and "rest", and the span of kind None is recorded because it ends page 3.
    sink.beginSpan(SpanKind::Page, 3, noString);
    sink.putUtf8("three");
    sink.beginSpan(SpanKind::None, 0, noString);
    sink.putUtf8("rest");
    sink.finish();
    ASSERT_EQ(result.spans.size(), 3u);
    EXPECT_EQ(result.spans[0].line, 1u);
    EXPECT_EQ(result.spans[1].line, 2u);
    EXPECT_EQ(result.spans[1].value, 3u);
    EXPECT_EQ(result.spans[2].kind, SpanKind::None);
    EXPECT_EQ(result.spans[2].line, 3u);
}

TEST(TextSink, ContinuingRowsShareOneSpan)
{
    auto rows = [](std::initializer_list<std::uint32_t> numbers) {
        ExtractResult result;
        TextSink sink(result, 1000);
        std::uint16_t sheet = sink.addString("Sheet1");
        for (std::uint32_t row : numbers) {
            sink.beginSpan(SpanKind::Row, row, sheet);
            sink.putUtf8("cell");
        }
        sink.finish();
        return result.spans;
    };
    auto continuous = rows({5, 6, 7});
    ASSERT_EQ(continuous.size(), 1u);
    EXPECT_EQ(continuous[0].value, 5u);
    EXPECT_EQ(continuous[0].string, 0u);
    auto gap = rows({5, 6, 9});
    ASSERT_EQ(gap.size(), 2u);
    EXPECT_EQ(gap[1].line, 3u);
    EXPECT_EQ(gap[1].value, 9u);
}

TEST(TextSink, FirstSpanOfKindNoneIsNotRecorded)
{
    ExtractResult result;
    TextSink sink(result, 1000);
    sink.beginSpan(SpanKind::None, 0, noString);
    sink.putUtf8("x");
    sink.finish();
    EXPECT_TRUE(result.spans.empty());
}

// Strings are cut to 255 bytes, whatever the text limit of 10. Indexes run from 0 in the order of
// adding, and with 65535 entries in the table a further string is refused with noString.
TEST(TextSink, StringTableCutsAndCaps)
{
    ExtractResult result;
    TextSink sink(result, 10);
    std::string longString(300, 'n');
    longString += '\x01';
    EXPECT_EQ(sink.addString(longString), 0u);
    EXPECT_EQ(result.strings[0].size(), 255u);
    EXPECT_EQ(sink.addString("a\tb"), 1u);
    EXPECT_EQ(result.strings[1], "a b");
    result.strings.resize(65535);
    EXPECT_EQ(sink.addString("full"), noString);
}

// The last two values sit just outside: CJK radicals start at 0x2E80, and Extension H ends at
// 0x323AF.
TEST(TextSink, CjkRanges)
{
    EXPECT_TRUE(isCjk(U'中'));
    EXPECT_TRUE(isCjk(0x3000));
    EXPECT_TRUE(isCjk(0xAC00));
    EXPECT_TRUE(isCjk(0x20000));
    EXPECT_FALSE(isCjk(U'a'));
    EXPECT_FALSE(isCjk(0x2E7F));
    EXPECT_FALSE(isCjk(0x323B0));
}

// Runs of visible ASCII and single spaces are appended whole; they must end
// exactly as the same characters put one by one would, at any limit.
TEST(TextSink, RunsAppendAsCharactersOneByOne)
{
    const std::string texts[] = {
        "plain words and more words",
        "two  spaces, a tab\t after, trailing   \nnext line",
        " leading space and \x7F\x01 controls ~end",
        "x y z",
    };
    for (const std::string& text : texts) {
        // The small limits cut inside the texts and 200 is past them all. "x y z" folds to 6 bytes
        // with its line break, so 5 cuts it and 9 does not.
        for (std::uint64_t limit : {std::uint64_t(1), std::uint64_t(2), std::uint64_t(5), std::uint64_t(9),
                 std::uint64_t(12), std::uint64_t(200)}) {
            ExtractResult whole, wide, single;
            TextSink a(whole, limit), b(wide, limit), c(single, limit);
            a.beginSpan(SpanKind::Page, 3, noString);
            b.beginSpan(SpanKind::Page, 3, noString);
            c.beginSpan(SpanKind::Page, 3, noString);
            a.putUtf8(text);
            b.putUtf16(std::u16string(text.begin(), text.end()));
            for (char ch : text)
                c.putChar(static_cast<unsigned char>(ch));
            a.finish();
            b.finish();
            c.finish();
            for (const ExtractResult* r : {&whole, &wide}) {
                EXPECT_EQ(r->text, single.text) << text << " at " << limit;
                EXPECT_EQ(r->truncated, single.truncated) << text << " at " << limit;
                EXPECT_EQ(r->spans.size(), single.spans.size()) << text << " at " << limit;
            }
        }
    }
}
