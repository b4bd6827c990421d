// Documents built to make a reader's cost grow faster than its input: each
// must still come back whole, in time linear in its size.
#include "extract/extract_text.h"
#include "tests/extract/compound_builder.h"
#include "tests/extract/test_support.h"

#include <gtest/gtest.h>

using namespace qx::extract;
using namespace qx::extract::test;

namespace {

// The root element is left open here: each user appends its own Relationship entries and then the
// closing tag.
const std::string relationshipsHead
    = R"(<?xml version="1.0"?>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
const std::string relationshipType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The type argument is just the last word of the address, such as "slide". Nothing is escaped, so
// arguments must hold no quotes, ampersands or angle brackets.
std::string relationship(const std::string& id, const std::string& type, const std::string& target)
{
    return "<Relationship Id=\"" + id + "\" Type=\"" + relationshipType + type + "\" Target=\"" + target + "\"/>";
}

// Ids that share a long prefix, so every comparison of two of them is slow.
std::string longId(std::size_t i)
{
    return std::string(200, 'r') + std::to_string(i);
}

// Doubles as the expected slide number: the one slide present has index 99,999, and slides are
// counted from 1.
constexpr std::size_t listed = 100000;

// A presentation listing 100,000 slides whose parts are missing except the last.
std::string presentationOfManySlides()
{
    std::string list, relationships = relationshipsHead;
    for (std::size_t i = 0; i < listed; ++i) {
        list += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"" + longId(i) + "\"/>";
        relationships += relationship(longId(i), "slide", "slides/slide" + std::to_string(i) + ".xml");
    }
    // Must repeat the name the loop gave its final entry, slides/slide99999.xml. Targets are
    // relative to ppt/, which is why the part is stored with that folder in front.
    const std::string last = "slides/slide" + std::to_string(listed - 1) + ".xml";
    return makeZip({
        {"_rels/.rels",
            relationshipsHead + relationship("rId1", "officeDocument", "ppt/presentation.xml") + "</Relationships>"},
        {"ppt/presentation.xml",
            R"(<p:presentation xmlns:p="p" xmlns:r="r"><p:sldIdLst>)" + list + "</p:sldIdLst></p:presentation>"},
        {"ppt/_rels/presentation.xml.rels", relationships + "</Relationships>"},
        {"ppt/" + last, R"(<p:sld xmlns:p="p" xmlns:a="a"><a:p><a:r><a:t>Last slide</a:t></a:r></a:p></p:sld>)"},
    });
}

// A workbook listing 100,000 sheets whose parts are missing except the last.
std::string workbookOfManySheets()
{
    std::string list, relationships = relationshipsHead;
    for (std::size_t i = 0; i < listed; ++i) {
        list += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\""
            + longId(i) + "\"/>";
        relationships += relationship(longId(i), "worksheet", "worksheets/sheet" + std::to_string(i) + ".xml");
    }
    const std::string last = "worksheets/sheet" + std::to_string(listed - 1) + ".xml";
    // The explicit r="3" lets the test tell a row number taken from the markup from one counted by
    // the reader, which would be 1.
    return makeZip({
        {"_rels/.rels",
            relationshipsHead + relationship("rId1", "officeDocument", "xl/workbook.xml") + "</Relationships>"},
        {"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets>)" + list + "</sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", relationships + "</Relationships>"},
        {"xl/" + last,
            R"(<worksheet><sheetData><row r="3"><c t="inlineStr"><is><t>Last sheet</t></is></c></row>)"
            "</sheetData></worksheet>"},
    });
}

} // namespace

TEST(LargeInput, EntitySearchesStopAtTheLongestName)
{
    // About 4.2 million ampersands with no semicolon after them. A search that ran from each one
    // to the end of the input would take some 8.8 trillion steps; nothing is timed, so such a
    // reader shows up as a test that hardly finishes.
    const std::size_t n = 4 << 20;
    struct Case {
        const char* name;
        std::string document;
    } cases[] = {
        {"html", "<html><body>" + std::string(n, '&') + "</body></html>"},
        {"docx", makeDocx("<w:p><w:r><w:t>" + std::string(n, '&') + "</w:t></w:r></w:p>")},
    };
    for (const Case& c : cases) {
        const Extracted out = extractBytes(c.document);
        EXPECT_EQ(out.status, Status::Done) << c.name;
        // An ampersand that starts no entity must come out as itself, so none of them may be
        // dropped.
        EXPECT_EQ(out.result.text, std::string(n, '&') + "\n") << c.name;
    }
}

TEST(LargeInput, ListedPartsAreFoundByIdInAnyNumber)
{
    const Extracted slides = extractBytes(presentationOfManySlides());
    ASSERT_EQ(slides.status, Status::Done);
    EXPECT_EQ(slides.result.text, "Last slide\n");
    ASSERT_EQ(slides.result.spans.size(), 1u);
    EXPECT_EQ(slides.result.spans[0].kind, SpanKind::Slide);
    // The value is the position in the slide list, so the 99,999 entries without a part still
    // count, though they add no text and no span.
    EXPECT_EQ(slides.result.spans[0].value, listed);

    const Extracted sheets = extractBytes(workbookOfManySheets());
    ASSERT_EQ(sheets.status, Status::Done);
    EXPECT_EQ(sheets.result.text, "Last sheet\n");
    ASSERT_EQ(sheets.result.spans.size(), 1u);
    EXPECT_EQ(sheets.result.spans[0].kind, SpanKind::Row);
    EXPECT_EQ(sheets.result.spans[0].value, 3u);
}

// A gigabyte of text packed into a megabyte stops at the text limit.
TEST(LargeInput, ZipBombEndsAtTheTextLimit)
{
    std::string chunk;
    // Whole 27-byte phrases are added until the size reaches 1,048,576, so the chunk ends up at
    // 1,048,599 bytes and finishes with a space. That space keeps words apart where two copies
    // meet.
    while (chunk.size() < (1 << 20))
        chunk += "lorem ipsum dolor sit amet ";
    const std::uint64_t limit = 0x10000000;
    // The division gives 1,023 copies, about 1.07 billion bytes, roughly four times the limit of
    // 268,435,456.
    const Extracted out = extractBytes(makeRepeatedDocx(chunk, (std::size_t(1) << 30) / chunk.size()), limit);
    ASSERT_EQ(out.status, Status::Done);
    EXPECT_TRUE(out.result.truncated);
    const std::string& text = out.result.text;
    ASSERT_LE(text.size(), limit);
    // The cut may fall a little short of the limit, but by less than 64 bytes, so a reader that
    // gives up early fails here.
    EXPECT_GT(text.size(), limit - 64);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "one line of words";
    EXPECT_EQ(text.compare(0, 64, chunk, 0, 64), 0);
    // Looks at the seam: the second copy must begin exactly where the first ends, with nothing
    // lost or added between them.
    EXPECT_EQ(text.compare(chunk.size(), 64, chunk, 0, 64), 0);
}

// Sheet substreams are matched to the sheet list by position; a list that
// first names 150,000 positions no substream has must not be searched again
// for every sheet.
TEST(LargeInput, BinarySheetsAreFoundByPosition)
{
    // Positions count down from 0xFFFFFFF0, far past the end of the stream, so no substream can
    // start at one. The explicit length 3 keeps the zero byte inside the name field, which a plain
    // literal would end at.
    std::vector<BiffRecord> unmatched;
    for (int i = 0; i < 150000; ++i)
        unmatched.push_back({0x0085, le32s(0xFFFFFFF0u - i) + le16s(0) + std::string("\x01\x00x", 3)});
    // Searching the unmatched entries again for each of these 60,000 sheets would cost nine
    // billion comparisons. The sheets are empty except the last, so just one span is expected.
    std::vector<std::pair<std::string, std::vector<BiffRecord>>> sheets(60000, {"s", {}});
    sheets.back() = {"Last", {{0x0204, le16s(4) + le16s(0) + le16s(15) + le16s(4) + std::string(1, '\0') + "cell"}}};
    const Extracted out = extractBytes(makeXls(sheets, {}, unmatched));
    ASSERT_EQ(out.status, Status::Done);
    EXPECT_EQ(out.result.text, "cell\n");
    ASSERT_EQ(out.result.spans.size(), 1u);
    // The record stores row 4 counted from zero, which is reported as 5.
    EXPECT_EQ(out.result.spans[0].value, 5u);
    // This has to be an ASSERT, because the next line indexes the strings with the value.
    ASSERT_LT(out.result.spans[0].string, out.result.strings.size());
    EXPECT_EQ(out.result.strings[out.result.spans[0].string], "Last");
}
