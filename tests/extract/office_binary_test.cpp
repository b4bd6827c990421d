/*
 * Checks text extraction from the older binary office formats, from the sector container up to
 * documents, workbooks and presentations. The container tests build a good file, overwrite bytes
 * at fixed header or table offsets and ask CompoundFile whether it still opens or reads. The
 * others assemble records or text pieces, wrap them in a container and run them through
 * extractBytes, comparing status, text and spans. The small helpers at the top supply the
 * little-endian cell bodies that the workbook tests join together. The tests share no state, so
 * they can run in any order.
 */
#include "extract/compound_file.h"
#include "extract/xls_reader.h"
#include "tests/extract/compound_builder.h"
#include "tests/extract/test_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

using namespace qx::extract;
using namespace qx::extract::test;

namespace {

// Starts a cell record's body; the caller appends the value. Row and column count from zero, while
// spans report rows from 1.
std::string cell(std::uint16_t row, std::uint16_t column)
{
    return le16s(row) + le16s(column) + le16s(15);
}

// Writes the low half first, which gives little-endian bytes whatever the host's byte order.
std::string doubleBytes(double v)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    return le32s(static_cast<std::uint32_t>(bits)) + le32s(static_cast<std::uint32_t>(bits >> 32));
}

// The zero flags byte means one byte per character, so the length in bytes is also the length in
// characters. It must fit in 16 bits.
std::string label(const std::string& text)
{
    return le16s(static_cast<std::uint16_t>(text.size())) + std::string(1, '\0') + text;
}

} // namespace

TEST(CompoundFile, FindsRootStreamsInRegularAndMiniSectors)
{
    // The sizes surround the 4,096-byte cutoff: a stream of 4,095 bytes lives in mini sectors, one
    // of 4,096 already in regular sectors. 5,000 bytes also leave the last 512-byte sector partly
    // filled.
    std::string big(5000, 'B');
    std::string small(4095, 's');
    std::string exact(4096, 'e');
    BytesSource source(makeCompoundFile({{u"workbook", small}, {u"Big", big}, {u"Exact", exact}}));
    CompoundFile file(source);
    ASSERT_TRUE(file.ok());
    std::string out;
    // Stored as "workbook" and asked for as "Workbook": names are matched without regard to case.
    EXPECT_TRUE(file.readStream(u"Workbook", out, 1 << 20));
    EXPECT_EQ(out, small);
    EXPECT_TRUE(file.readStream(u"BIG", out, 1 << 20));
    EXPECT_EQ(out, big);
    // A limit smaller than the stream is no failure; the call succeeds and returns the first 100
    // bytes.
    EXPECT_TRUE(file.readStream(u"Exact", out, 100));
    EXPECT_EQ(out, exact.substr(0, 100));
    EXPECT_FALSE(file.readStream(u"Missing", out, 100));
    EXPECT_FALSE(file.exists(u"Root Entry")) << "the root storage is no stream";
}

TEST(CompoundFile, HeadersThatDoNotParse)
{
    const std::string good = makeCompoundFile({{u"a", "x"}});
    // Works on a copy and replaces bytes with the same number of bytes, so later offsets stay put
    // and each case differs from the good file in one field.
    auto patched = [&](std::size_t at, std::string bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    // The header takes 512 bytes, so 511 is the longest input that is too short for it. The
    // patched offsets lie in the header, and the version 4 row shows that the version alone does
    // not force larger sectors.
    struct Case {
        const char* what;
        std::string bytes;
        bool parses;
    } cases[] = {
        {"short", good.substr(0, 511), false},
        {"major version 5", patched(26, le16s(5)), false},
        {"sector shift 10", patched(30, le16s(10)), false},
        {"mini sector shift 7", patched(32, le16s(7)), false},
        {"version 4 with 512-byte sectors", patched(26, le16s(4)), true},
        {"more FAT sectors than the file holds", patched(44, le32s(1000)), false},
        {"directory sector out of range", patched(48, le32s(0x7FFFFFFF)), false},
        {"FAT sector out of range", patched(76, le32s(0x7FFFFFF0)), false},
    };
    for (const Case& c : cases) {
        BytesSource source(c.bytes);
        EXPECT_EQ(CompoundFile(source).ok(), c.parses) << c.what;
    }
}

TEST(CompoundFile, LoopingChainIsUnreadableNotEndless)
{
    std::string bytes = makeCompoundFile({{u"Big", std::string(5000, 'x')}});
    // The stream starts in sector 0; make sector 0 point at itself.
    std::size_t fatAt = 512 + 512 * (le32s(0)[0]);
    // The header names the first FAT sector at offset 76. Sector n starts at 512 + 512 * n because
    // the header comes first, so FAT sector 10 would start at byte 5,632. Its first four bytes are
    // the link for sector 0.
    std::uint32_t fatSectorIndex;
    std::memcpy(&fatSectorIndex, bytes.data() + 76, 4);
    fatAt = 512 + 512 * std::size_t(fatSectorIndex);
    bytes.replace(fatAt, 4, le32s(0));
    BytesSource source(bytes);
    CompoundFile file(source);
    // Opening still succeeds, since the header and directory are intact; the loop is met when the
    // chain is followed, and there the read must fail rather than spin.
    ASSERT_TRUE(file.ok());
    std::string out;
    EXPECT_FALSE(file.readStream(u"Big", out, 1 << 20));
}

TEST(CompoundFile, DispatchByStream)
{
    // The encrypted stream decides the result even though a Word stream sits beside it.
    EXPECT_EQ(
        extractBytes(makeCompoundFile({{u"EncryptedPackage", "x"}, {u"WordDocument", "y"}})).status, Status::Encrypted);
    EXPECT_EQ(extractBytes(makeCompoundFile({{u"Other", "x"}})).status, Status::Unsupported);
    // Only the version byte changes, so the input is still recognised as a compound file and
    // counts as damaged, not as unsupported.
    std::string broken = makeCompoundFile({{u"a", "x"}});
    broken[26] = 9;
    EXPECT_EQ(extractBytes(broken).status, Status::Damaged);
}

TEST(Doc, PiecesFieldsAndSeparators)
{
    // 0x13 opens a field, 0x14 separates its code from its result and 0x15 closes it; only results
    // are text. The "no" is lost because its field sits in the code part of the outer one, and the
    // surplus 0x15 is ignored. A 0x07 ends a cell and a second one straight after it ends the row.
    // The split literals stop "\x07b" from being read as a single escape. The piece marked true
    // holds single bytes: 0x80 becomes the euro sign, and 0x81, which has no character, the
    // replacement character.
    auto out = extractBytes(makeDoc({
        {u"Visit \x13 HYPERLINK \"http://example.com\" \x14our site\x15 now.\r", false},
        {u"a\x07"
         u"b\x07\x07line\x0B"
         u"break\x1E"
         u"x\x13 A \x13 B \x14no\x15 \x14yes\x15\x15\r",
            false},
        {u"\x80\x81 caf\xE9\r", true},
    }));
    EXPECT_EQ(out.status, Status::Done);
    EXPECT_EQ(out.result.text, "Visit our site now.\na\tb\tline break-xyes\n\xE2\x82\xAC\xEF\xBF\xBD caf\xC3\xA9\n");
    EXPECT_TRUE(out.result.spans.empty());
}

TEST(Doc, LongDocumentFromRegularSectorsAndTableChoice)
{
    std::u16string text;
    for (int i = 0; i < 400; ++i)
        text += u"paragraph text\r";
    auto out = extractBytes(makeDoc({{text, false}}, false, false));
    EXPECT_EQ(out.status, Status::Done);
    // Each paragraph is 15 characters counting its \r, which turns into one newline, so 400 of
    // them give 6,000 bytes.
    EXPECT_EQ(out.result.text.size(), 400u * 15);
}

TEST(Doc, StatusesOfOtherWords)
{
    EXPECT_EQ(extractBytes(makeDoc({{u"secret", false}}, true)).status, Status::Encrypted);
    std::string word(600, '\0');
    word[0] = static_cast<char>(0xEC);
    word[1] = static_cast<char>(0xA5);
    word[32] = 10; // a Word 95 header
    EXPECT_EQ(extractBytes(makeCompoundFile({{u"WordDocument", word}})).status, Status::Unsupported);
    // With these three counts the header's layout adds up: 14 two-byte values from offset 34 end
    // at 62, and 22 four-byte values from offset 64 end at 152.
    word[32] = 14;
    word[62] = 22;
    word[152] = 93;
    EXPECT_EQ(extractBytes(makeCompoundFile({{u"WordDocument", word}})).status, Status::Damaged) << "no table";
    EXPECT_EQ(extractBytes(makeCompoundFile({{u"WordDocument", word.substr(0, 400)}})).status, Status::Damaged);
}

TEST(Xls, CellsSortedIntoRowsUnderSheetSpans)
{
    // Cells come out of order on purpose, to be sorted by row and then column. In a packed number
    // bit 0 means "divide by 100" and bit 1 "integer", so (5 << 2) | 3 reads as 0.05. Shared
    // string 99 does not exist and its cell vanishes. A formula whose result ends in 0xFFFF and
    // begins with 0 takes its text from the next 0x0207 record; the second such record has no
    // formula waiting and is dropped, and the boolean result gives no text.
    std::vector<BiffRecord> first = {
        {0x0204, cell(1, 1) + label("b2")},
        {0x0204, cell(0, 1) + label("b1")},
        {0x0203, cell(0, 0) + doubleBytes(1.5)},
        {0x027E, cell(1, 0) + le32s((5u << 2) | 0x03)},
        {0x00BD,
            le16s(2) + le16s(0) + le16s(15) + le32s((1u << 2) | 2) + le16s(15) + le32s((2u << 2) | 2) + le16s(15)
                + le32s((3u << 2) | 2) + le16s(2)},
        {0x00FD, cell(4, 0) + le32s(1)},
        {0x00FD, cell(4, 1) + le32s(99)},
        {0x0006, cell(5, 0) + std::string("\0\0\0\0\0\0", 6) + le16s(0xFFFF) + std::string(8, '\0')},
        {0x0207, label("formula text")},
        {0x0207, label("stray")},
        {0x0006, cell(5, 1) + std::string("\x01\0\x01\0\0\0", 6) + le16s(0xFFFF) + std::string(8, '\0')},
    };
    std::vector<BiffRecord> second = {{0x0203, cell(9, 2) + doubleBytes(1e20)}};
    auto out = extractBytes(makeXls({{"First", first}, {"Second", second}}, {"zero", "shared one"}));
    EXPECT_EQ(out.status, Status::Done);
    EXPECT_EQ(out.result.text, "1.5\tb1\n0.05\tb2\n1\t2\t3\nshared one\nformula text\n1e+20\n");
    EXPECT_EQ(out.result.strings, (std::vector<std::string>{"First", "Second"}));
    // Rows 1 to 3 continue one span; row 5 starts another; the second sheet its own.
    ASSERT_EQ(out.result.spans.size(), 3u);
    EXPECT_EQ(out.result.spans[0].value, 1u);
    EXPECT_EQ(out.result.spans[0].string, 0u);
    EXPECT_EQ(out.result.spans[1].line, 4u);
    EXPECT_EQ(out.result.spans[1].value, 5u);
    EXPECT_EQ(out.result.spans[2].line, 6u);
    EXPECT_EQ(out.result.spans[2].value, 10u);
    EXPECT_EQ(out.result.spans[2].string, 1u);
}

TEST(Xls, EncryptedAndChartSheets)
{
    // The 0x002F record among the workbook's globals marks it as encrypted, and the readable cell
    // after it must not be returned.
    EXPECT_EQ(extractBytes(makeXls({{"S", {{0x0203, cell(0, 0) + doubleBytes(1)}}}}, {}, {{0x002F, "xx"}})).status,
        Status::Encrypted);
    // The second substream is of type 0x0020, a chart, so its number 7 is not cell text and the
    // workbook ends up with none. The stream is called "Book", the older name, which is accepted
    // too.
    std::string stream = biff({{0x0809, le16s(0x0600) + le16s(5)}, {0x000A, ""},
        {0x0809, le16s(0x0600) + le16s(0x0020)}, {0x0203, cell(0, 0) + doubleBytes(7)}, {0x000A, ""}});
    EXPECT_EQ(extractBytes(makeCompoundFile({{u"Book", stream}})).status, Status::NoText);
}

TEST(Xls, SharedStringSplitAcrossContinueChangesWidth)
{
    // "abcdef": three one-byte characters, then a CONTINUE whose flags byte makes the rest two-byte.
    std::string sst = le32s(1) + le32s(1) + le16s(6) + std::string(1, '\0') + "abc";
    std::string more = std::string(1, '\x01') + le16s('d') + le16s('e') + le16s('f');
    std::string globals = biff({{0x0809, le16s(0x0600) + le16s(5)}, {0x00FC, sst}, {0x003C, more}, {0x000A, ""}});
    std::string sheet = biff({{0x0809, le16s(0x0600) + le16s(0x0010)}, {0x00FD, cell(0, 0) + le32s(0)}, {0x000A, ""}});
    auto out = extractBytes(makeCompoundFile({{u"Workbook", globals + sheet}}));
    EXPECT_EQ(out.result.text, "abcdef\n");
}

// The shorter of plain and exponent form is expected: 0.00001 takes 7 characters against 5 for
// 1e-05, while 123456789012 takes 12 against 17.
TEST(Xls, NumbersInShortestForm)
{
    struct Case {
        double value;
        std::u16string text;
    } cases[] = {
        {1, u"1"},
        {0.1, u"0.1"},
        {1e20, u"1e+20"},
        {123456789012.0, u"123456789012"},
        {0.00001, u"1e-05"},
        {-2.5, u"-2.5"},
        {std::numeric_limits<double>::infinity(), u"inf"},
        {-std::numeric_limits<double>::infinity(), u"-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(c.value), c.text);
    // NaNs are built from bits because sign and payload choose the text: the top fraction bit
    // makes one quiet, and a signalling one has it clear.
    EXPECT_EQ(formatNumber(std::bit_cast<double>(0x7FF8000000000000ull)), u"nan");
    EXPECT_EQ(formatNumber(std::bit_cast<double>(0xFFF8000000000000ull)), u"-nan(ind)");
    EXPECT_EQ(formatNumber(std::bit_cast<double>(0x7FF0000000000001ull)), u"nan(snan)");
}

TEST(Ppt, SlidesThenDrawingsText)
{
    auto chars = [](const std::u16string& text) {
        std::string body;
        for (char16_t c : text)
            body += le16s(c);
        return pptRecord(4000, body);
    };
    // The 1011 record opens a slide, and the text records after it belong to that slide until the
    // next 1011.
    auto slide = [&](const std::u16string& text) { return pptRecord(1011, std::string(20, '\0')) + chars(text); };
    // The two 4080 lists differ in their last argument, 0 or 1, and text is expected from list 0
    // alone.
    std::string list = pptRecord(4080, slide(u"Title one\rsecond\x0Bline") + slide(u"Two") + slide(u"Three"), true, 0);
    std::string masters = pptRecord(4080, chars(u"master list"), true, 1);
    std::string document = pptRecord(1000, list + masters + pptRecord(1016, chars(u"main master"), true), true);
    std::string drawing = pptRecord(1006, pptRecord(1036, pptRecord(4008, "caf\xE9"), true), true);
    std::string notes = pptRecord(1008, chars(u"a note"), true);
    std::string handout = pptRecord(4041, chars(u"handout"), true);
    // Forty nested containers inside a drawing: the text lies too deep and is left out, but the
    // file as a whole still succeeds.
    std::string deep = chars(u"too deep");
    for (int i = 0; i < 40; ++i)
        deep = pptRecord(1036, deep, true);
    deep = pptRecord(1006, deep, true);
    auto out = extractBytes(makeCompoundFile({{u"PowerPoint Document", document + drawing + notes + handout + deep}}));
    EXPECT_EQ(out.status, Status::Done);
    EXPECT_EQ(out.result.text, "Title one\nsecond line\nTwo\nThree\ncaf\xC3\xA9\na note\n");
    ASSERT_EQ(out.result.spans.size(), 4u);
    EXPECT_EQ(out.result.spans[0].kind, SpanKind::Slide);
    EXPECT_EQ(out.result.spans[2].value, 3u);
    EXPECT_EQ(out.result.spans[2].line, 4u);
    // Drawing and note text cannot be tied to a slide number, so both lines share one span of kind
    // None after the slides.
    EXPECT_EQ(out.result.spans[3].kind, SpanKind::None);
    EXPECT_EQ(out.result.spans[3].line, 5u);
}
