/*
 * Checks text extraction from the zipped XML office formats. Most tests write small pieces of
 * markup, have a builder pack them into a document, workbook, presentation or bare zip, and pass
 * the bytes to extractBytes. They then compare the text line by line, along with the spans that
 * tie lines to pages, slides or rows. The first test calls the path functions directly, since
 * finding a part depends on them. The last ones cover packages that are not documents, and input
 * whose nesting or repetition must not exhaust the reader.
 */
#include "extract/ooxml.h"
#include "tests/extract/test_support.h"

#include <gtest/gtest.h>

using namespace qx::extract;
using namespace qx::extract::test;

namespace {

// The text goes in unescaped, so it may itself contain markup but no bare ampersands.
std::string para(const std::string& text)
{
    return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A paragraph holding nothing but a break; it moves the page on and adds no line to the text.
const std::string pageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";

// Keeps the spans' own order and drops their string index, so a test can compare line and value
// pairs in one expression.
std::vector<std::pair<std::uint32_t, std::uint32_t>> spansOf(const ExtractResult& r, SpanKind kind)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const Span& s : r.spans)
        if (s.kind == kind)
            out.emplace_back(s.line, s.value);
    return out;
}

using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

} // namespace

TEST(Ooxml, TargetsAndRelationshipNames)
{
    // The empty name stands for the package itself. For a part, "_rels/" goes in front of the file
    // name and ".rels" after it.
    EXPECT_EQ(relationshipsPartName(""), "_rels/.rels");
    EXPECT_EQ(relationshipsPartName("word/document.xml"), "word/_rels/document.xml.rels");
    // Targets are relative to the folder of the part that names them: from ppt/slides, ".." leads
    // to ppt and then media/a.png follows. A leading slash starts from the package root instead.
    EXPECT_EQ(resolveTarget("ppt/slides/slide1.xml", "../media/a.png"), "ppt/media/a.png");
    EXPECT_EQ(resolveTarget("", "/xl/workbook.xml"), "xl/workbook.xml");
    // A backslash separates folders just like a slash, so b is a folder that the ".." after it
    // removes.
    EXPECT_EQ(resolveTarget("word/document.xml", "./a\\b/../c.xml"), "word/a/c.xml");
    // Steps above the root are dropped, so a target cannot lead outside the package.
    EXPECT_EQ(resolveTarget("a.xml", "../../x.xml"), "x.xml");
}

TEST(Docx, PagesFromBreaks)
{
    // Two breaks in a row with no text between them advance the page once: "three" is on page 3,
    // not 4.
    auto out = extractBytes(makeDocx(para("one") + pageBreak + para("two") + pageBreak + pageBreak + para("three")));
    EXPECT_EQ(out.status, Status::Done);
    EXPECT_EQ(out.result.text, "one\ntwo\nthree\n");
    EXPECT_EQ(spansOf(out.result, SpanKind::Page), (Pairs{{1, 1}, {2, 2}, {3, 3}}));
}

TEST(Docx, BreakInsideAParagraphStartsThePageAtItsEnd)
{
    auto out
        = extractBytes(makeDocx("<w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/><w:t>b</w:t></w:r></w:p>" + para("c")));
    // The break does not split the line: "ab" stays whole on page 1, and the next paragraph is the
    // first on page 2.
    EXPECT_EQ(out.result.text, "ab\nc\n");
    EXPECT_EQ(spansOf(out.result, SpanKind::Page), (Pairs{{1, 1}, {2, 2}}));
}

TEST(Docx, LongDocumentWithoutBreaksHasNoPageSpans)
{
    // With the newlines these paragraphs come to 5,050 bytes. A text this long without breaks
    // surely fills several pages, so no page number is given, while the short document below keeps
    // page 1.
    std::string body;
    for (int i = 0; i < 120; ++i)
        body += para("paragraph number " + std::to_string(i) + " with some words in it");
    auto out = extractBytes(makeDocx(body));
    EXPECT_GT(out.result.text.size(), 5000u);
    EXPECT_TRUE(spansOf(out.result, SpanKind::Page).empty());
    auto shortOne = extractBytes(makeDocx(para("short")));
    EXPECT_EQ(spansOf(shortOne.result, SpanKind::Page), (Pairs{{1, 1}}));
}

TEST(Docx, WhatIsTextAndWhatIsNot)
{
    // The tab inside w:tabs defines a tab stop and is not text, unlike the one in the run. Field
    // codes and deleted text are left out, and of the two alternatives just the choice is read, or
    // the content would appear twice. Paragraphs in one table cell are joined by a space, cells by
    // a tab, and each row ends a line.
    std::string body
        = "<w:p><w:pPr><w:tabs><w:tab "
          "w:val=\"left\"/></w:tabs></w:pPr><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r></w:p>"
          "<w:p><w:r><w:instrText>HYPERLINK x</w:instrText><w:t>shown</w:t><w:delText>gone</w:delText></w:r></w:p>"
          "<w:p><mc:AlternateContent><mc:Choice><w:r><w:t>choice</w:t></w:r></mc:Choice>"
          "<mc:Fallback><w:r><w:t>fallback</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>"
          "<w:p><w:r><w:t>x</w:t><w:noBreakHyphen/><w:t>y</w:t><w:cr/><w:t>z</w:t></w:r></w:p>"
          "<w:tbl><w:tr><w:tc>"
        + para("c1a") + para("c1b") + "</w:tc><w:tc>" + para("c2")
        + "</w:tc></w:tr>"
          "<w:tr><w:tc>"
        + para("r2") + "</w:tc></w:tr></w:tbl>";
    auto out = extractBytes(makeDocx(body));
    EXPECT_EQ(out.result.text, "a\tb\nshown\nchoice\nx-y z\nc1a c1b\tc2\nr2\n");
}

TEST(Docx, NotesCommentsHeadersInFixedOrder)
{
    auto body = [](const char* root, const std::string& text) {
        return std::string("<w:") + root + " xmlns:w=\"w\">" + para(text) + "</w:" + root + ">";
    };
    std::string base = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The relationships are listed as footer, comments, footnotes, while the text must come as
    // footnotes, comments, footer, so the order cannot follow the list. The header's part does not
    // exist and is skipped without spoiling the rest.
    std::string rels = "<Relationship Id=\"r1\" Type=\"" + base
        + "footer\" Target=\"footer1.xml\"/>"
          "<Relationship Id=\"r2\" Type=\""
        + base
        + "comments\" Target=\"comments.xml\"/>"
          "<Relationship Id=\"r3\" Type=\""
        + base
        + "footnotes\" Target=\"footnotes.xml\"/>"
          "<Relationship Id=\"r4\" Type=\""
        + base + "header\" Target=\"missing.xml\"/>";
    auto out = extractBytes(makeDocx(para("main"),
        {{"word/footer1.xml", body("ftr", "footer")}, {"word/comments.xml", body("comments", "comment")},
            {"word/footnotes.xml", body("footnotes", "footnote")}},
        rels));
    EXPECT_EQ(out.result.text, "main\nfootnote\ncomment\nfooter\n");
    ASSERT_EQ(out.result.spans.size(), 2u);
    EXPECT_EQ(out.result.spans[1].kind, SpanKind::None);
    EXPECT_EQ(out.result.spans[1].line, 2u);
}

TEST(Xlsx, RowsCellsAndSharedStrings)
{
    // The runs of a rich string join without a gap into "beta", while phonetic text in rPh is left
    // out.
    std::string shared = "<si><t>alpha</t></si><si><r><t>be</t></r><r><t>ta</t></r><rPh><t>ignored</t></rPh></si>";
    // The second row has no number and follows on as 8, so it continues the span that began at 7.
    // In the third, the cell reference B12 overrides the row's own 10. Boolean and error cells
    // give no text, nor does index 99 in a table of two strings, and the line break inside the
    // cell turns into a space.
    std::string sheet1 = "<row r=\"7\"><c r=\"A7\" t=\"s\"><v>0</v></c><c r=\"B7\"><v>3.5</v></c></row>"
                         "<row><c t=\"s\"><v>1</v></c><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c></row>"
                         "<row r=\"10\"><c r=\"B12\" t=\"inlineStr\"><is><t>in\nline</t></is></c>"
                         "<c><f>SUM(A1)</f><v>42</v></c><c t=\"s\"><v>99</v></c></row>";
    // Row 1 holds just a missing shared string and yields no line, so the sheet's span starts at
    // row 2. The space before 5 is trimmed.
    std::string sheet3 = "<row r=\"1\"><c t=\"s\"><v>99</v></c></row><row r=\"2\"><c><v> 5</v></c></row>";
    auto out = extractBytes(makeXlsx({{"First", sheet1}, {"Missing", ""}, {"Third", sheet3}}, shared));
    EXPECT_EQ(out.status, Status::Done);
    EXPECT_EQ(out.result.text, "alpha\t3.5\nbeta\nin line\t42\n5\n");
    // A sheet without content still keeps its place in the names, which is why the third sheet's
    // span refers to string 2.
    EXPECT_EQ(out.result.strings, (std::vector<std::string>{"First", "Missing", "Third"}));
    ASSERT_EQ(out.result.spans.size(), 3u);
    EXPECT_EQ(out.result.spans[0].value, 7u);
    EXPECT_EQ(out.result.spans[0].string, 0u);
    EXPECT_EQ(out.result.spans[1].line, 3u);
    EXPECT_EQ(out.result.spans[1].value, 12u);
    EXPECT_EQ(out.result.spans[2].line, 4u);
    EXPECT_EQ(out.result.spans[2].value, 2u);
    EXPECT_EQ(out.result.spans[2].string, 2u);
}

TEST(Pptx, SlidesInListOrderWithNotes)
{
    auto shape = [](const std::string& text) {
        return "<p:sp><p:txBody><a:p><a:r><a:t>" + text + "</a:t></a:r></a:p></p:txBody></p:sp>";
    };
    auto out = extractBytes(makePptx({shape("first"), "", shape("third")}, {shape("note one")}));
    EXPECT_EQ(out.status, Status::Done);
    EXPECT_EQ(out.result.text, "first\nnote one\nthird\n");
    EXPECT_EQ(spansOf(out.result, SpanKind::Slide), (Pairs{{1, 1}, {3, 3}}));
}

TEST(Ooxml, PackagesThatAreNotDocuments)
{
    EXPECT_EQ(extractBytes(makeZip({{"a.txt", "plain"}})).status, Status::Unsupported);
    // The short made-up address is enough for the main document to be found, so the match cannot
    // rest on the full official one. The target is a binary workbook part, which is not supported.
    std::string rels
        = R"(<Relationships><Relationship Id="r" Type="http://x/officeDocument" Target="xl/workbook.bin"/></Relationships>)";
    EXPECT_EQ(extractBytes(makeZip({{"_rels/.rels", rels}, {"xl/workbook.bin", "x"}})).status, Status::Unsupported);
    std::string missing
        = R"(<Relationships><Relationship Id="r" Type="http://x/officeDocument" Target="word/document.xml"/></Relationships>)";
    // A named part that is absent means a damaged package; one that is present with a foreign root
    // element is merely unsupported.
    EXPECT_EQ(extractBytes(makeZip({{"_rels/.rels", missing}})).status, Status::Damaged);
    EXPECT_EQ(extractBytes(makeZip({{"_rels/.rels", missing}, {"word/document.xml", "<other/>"}})).status,
        Status::Unsupported);
}

TEST(Ooxml, HostilePackagesEndWithinLimits)
{
    // Deep nesting: a million open elements.
    std::string deep;
    // None of these elements is closed. A reader that called itself for each open element would
    // run out of stack here.
    for (int i = 0; i < 1000000; ++i)
        deep += "<w:r>";
    auto nested = extractBytes(makeDocx(deep + "<w:t>deep</w:t>" + para("after")));
    EXPECT_EQ(nested.status, Status::Done);
    EXPECT_EQ(nested.result.text, "deepafter\n");

    // A sheet list that names one sheet a million times stops at its cap.
    std::string sheets;
    // The sheet yields "1" and a newline, two bytes, so about 500 of the 200,000 entries reach the
    // 1,000-byte limit. The rest must not add text.
    for (int i = 0; i < 200000; ++i)
        sheets += "<sheet name=\"s\" r:id=\"rId1\"/>";
    std::string workbook = "<workbook xmlns:r=\"r\"><sheets>" + sheets + "</sheets></workbook>";
    std::string rels
        = R"(<Relationships><Relationship Id="rId1" Type="http://x/worksheet" Target="s.xml"/></Relationships>)";
    std::string top
        = R"(<Relationships><Relationship Id="r" Type="http://x/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
    auto repeated = extractBytes(
        makeZip({{"_rels/.rels", top}, {"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels},
            {"xl/s.xml", "<sheetData><row><c><v>1</v></c></row></sheetData>"}}),
        1000);
    EXPECT_EQ(repeated.status, Status::Done);
    // Stopping at the limit counts as success; this flag alone tells the caller that text is
    // missing.
    EXPECT_TRUE(repeated.result.truncated);
    EXPECT_LE(repeated.result.text.size(), 1000u);
}
