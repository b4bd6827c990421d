/*
 * Checks how bytes become text: which code page is chosen, how markup is reduced to lines, and
 * which status the dispatcher gives. The charset tests mostly call the detection and decoding
 * functions directly, while textOf sends its input through the whole extraction. Its expected
 * strings therefore also include the effects of format sniffing, whitespace folding and the
 * closing newline.
 */
#include "extract/charset.h"
#include "extract/html_text.h"
#include "tests/extract/test_support.h"

#include "qx/platform/codepage.h"

#include <gtest/gtest.h>

using namespace qx::extract;
using qx::extract::test::extractBytes;

namespace {

std::string html(const std::string& body)
{
    return "<html><body>" + body + "</body></html>";
}

// The limit of 256 MiB keeps truncation out of these cases. The status is dropped, so a refused
// input shows up as empty text.
std::string textOf(const std::string& bytes, std::uint32_t codePage = 1252)
{
    return extractBytes(bytes, 0x10000000, codePage).result.text;
}

} // namespace

TEST(Charset, DeclarationsByPrefix)
{
    EXPECT_EQ(detectCharset("<meta charset=\"GBK\">"), 936u);
    EXPECT_EQ(detectCharset("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 65001u);
    // A UTF-16 declaration is passed over and the search goes on to the next one; alone, as below,
    // it counts as none.
    EXPECT_EQ(detectCharset("charset='utf-16' encoding=big5"), 950u);
    EXPECT_EQ(detectCharset("charset=utf-16"), 0u);
    // The padding pushes the declaration out of the part that is searched.
    EXPECT_EQ(detectCharset(std::string(4096, ' ') + "charset=gbk"), 0u);
    EXPECT_EQ(detectCharset("content=\"text/html; charset=iso-8859-1\""), 1252u);
}

TEST(Charset, ByteOrderMarksUtf8TestAndFallback)
{
    // The lengths are explicit because the literals contain zero bytes, at which a plain literal
    // would end.
    EXPECT_EQ(decodeText(std::string("\xFE\xFF\x00\x41\x00\x42", 6), 1252, false), u"AB");
    // Seven bytes: the odd one at the end is dropped.
    EXPECT_EQ(decodeText(std::string("\xFF\xFE\x41\x00\x42\x00\x43", 7), 1252, false), u"AB");
    EXPECT_EQ(decodeText("\xEF\xBB\xBFok", 1252, false), u"ok");
    EXPECT_EQ(decodeText("caf\xC3\xA9", 1252, false), u"caf\u00E9");
    // E9 opens a three-byte sequence but a space follows, so the text fails the UTF-8 test and is
    // read in the fallback code page.
    EXPECT_EQ(decodeText("caf\xE9 noir", 1252, false), u"caf\u00E9 noir");
    // A sequence cut off by the end still passes the UTF-8 test.
    EXPECT_EQ(decodeText("caf\xE9", 1252, false), u"caf\xFFFD");
    EXPECT_EQ(decodeText("\xD6\xD0\xCE\xC4", 936, false), u"中文");
}

TEST(Charset, DeclaredGbkInHtmlButNotInPlainText)
{
    const std::string gbk = "\xD6\xD0\xCE\xC4";
    // In markup the declaration overrides the 1252 that textOf passes. In the plain text below the
    // same words are just content, so D6 is read as U+00D6 and comes out as C3 96.
    EXPECT_EQ(textOf("<html><head><meta charset=gbk></head><body>" + gbk + "</body></html>"), "中文\n");
    EXPECT_EQ(textOf("charset=gbk " + gbk), "charset=gbk \xC3\x96\xC3\x90\xC3\x8E\xC3\x84\n");
}

// Long ASCII runs are widened apart from the system's conversion; the result
// must be what the conversion gives for the whole text, broken bytes included.
TEST(Charset, Utf8ConversionMatchesTheSystemsAroundAsciiRuns)
{
    const std::string ascii(100, 'a');
    // Broken and valid sequences sit right before, between and after the long runs, where a wrong
    // split would change the number of replacement characters.
    const std::string cases[] = {
        ascii,
        "\xE4\xB8\xAD" + ascii + "\xE6\x96\x87",
        "\xE4\xB8" + ascii,
        ascii + "\xE4\xB8",
        "\xC3" + ascii + "\x80\x80" + ascii + "\xF0\x9F\x98\x80",
        "x\xFFy" + ascii + "\xED\xA0\x80" + std::string(10, 'b') + "\xC3\xA9",
    };
    for (const std::string& bytes : cases)
        EXPECT_EQ(convertCodePage(bytes, 65001), *qx::platform::toUtf16(bytes, 65001)) << bytes.size();
}

// Well-formed UTF-8 plain text is read in place; it must read as its
// conversion does, and text with a broken byte still goes through that.
TEST(Charset, PlainUtf8InPlaceReadsAsItsConversion)
{
    const std::string cases[] = {
        "plain words\r\nsecond line\n",
        "\xEF\xBB\xBF"
        "with a mark \xE4\xB8\xAD\xE6\x96\x87 and \xF0\x9F\x98\x80\n\nend",
        std::string("nul\0byte\ttab  double\xC2\xA0nbsp", 26),
        "broken \xED\xA0\x80 surrogate\nand \xC0\xAF overlong",
    };
    for (const std::string& bytes : cases) {
        // The expected text takes the long way: decode everything, then feed a sink line by line.
        // Both sinks get the same limit, so a difference comes from how the text was read.
        ExtractResult expected;
        TextSink reference(expected, 1000);
        const std::u16string units = decodeText(bytes, 1252, false);
        std::u16string_view rest(units);
        // The search sits in the condition, so what follows the last line feed is still in `rest`
        // afterwards and is put separately.
        for (std::size_t lf; (lf = rest.find(u'\n')) != std::u16string_view::npos; rest.remove_prefix(lf + 1)) {
            reference.putUtf16(rest.substr(0, lf));
            reference.newLine();
        }
        reference.putUtf16(rest);
        reference.finish();
        ExtractResult read;
        TextSink sink(read, 1000);
        plainText(bytes, sink, 1252);
        sink.finish();
        EXPECT_EQ(read.text, expected.text) << bytes;
    }
}

TEST(Html, EntitiesAndReferences)
{
    // References that can't be resolved stay as written: zero, values above 0x10FFFF, unknown
    // names and names in the wrong case. Two no-break spaces fold into one space.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"AT&amp;T", "AT&T\n"},
        {"&copy;", "\xC2\xA9\n"},
        {"&#x4E2D;&#20013;", "中中\n"},
        {"&#0;&#x110000;", "&#0;&#x110000;\n"},
        {"&Amp;", "&Amp;\n"},
        {"a&nbsp;&nbsp;b", "a b\n"},
        {"&verylongname;", "&verylongname;\n"},
        {"&hellip;&mdash;", "\xE2\x80\xA6\xE2\x80\x94\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(html(c.in)), c.out) << c.in;
}

TEST(Html, TagsCommentsScriptsAndStyles)
{
    // A "<" opens a tag even before a space, so "< b and c >" vanishes. A ">" inside a quoted
    // attribute doesn't close the tag, and an unclosed script or comment swallows the rest, the
    // closing body tag included.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"<p>One</p><p>Two</p>", "One\nTwo\n"},
        {"<table><tr><td>a</td><td>b</td></tr></table>", "a\tb\n"},
        {"<script>if (a < b) x = '</p>';</script>Tail", "Tail\n"},
        {"<script>var x = 1;", ""},
        {"Head<style type=\"text/css\">p { color: red }</STYLE>Body", "HeadBody\n"},
        {"<o:p>x</o:p>y", "x\ny\n"},
        {"a < b and c > d", "a d\n"},
        {"x<!-- hidden <p> -->y", "xy\n"},
        {"x<!-- never closed", "x\n"},
        {"<a title='1 > 0'>link</a>", "link\n"},
        {"<br/>one<br>two", "one\ntwo\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(html(c.in)), c.out) << c.in;
}

TEST(Html, XmlSpreadsheetRowsAndCells)
{
    // Row and cell elements are recognised behind their namespace prefix: cells are joined by a
    // tab and rows end the line.
    const std::string xml
        = "<?xml version=\"1.0\"?><ss:Workbook><ss:Worksheet><ss:Table>"
          "<ss:Row><ss:Cell><ss:Data>a</ss:Data></ss:Cell><ss:Cell><ss:Data>b</ss:Data></ss:Cell></ss:Row>"
          "<ss:Row><ss:Cell><ss:Data>c</ss:Data></ss:Cell></ss:Row></ss:Table></ss:Worksheet></ss:Workbook>";
    EXPECT_EQ(textOf(xml), "a\tb\nc\n");
}

TEST(Html, WhatLooksLikeMarkup)
{
    // Leading blanks and a UTF-8 mark are skipped and case doesn't matter, but the text must open
    // with one of the accepted tags; a div is not among them.
    EXPECT_TRUE(looksLikeHtml("  \r\n<!DOCTYPE html>"));
    EXPECT_TRUE(looksLikeHtml("\xEF\xBB\xBF<?xml version"));
    EXPECT_TRUE(looksLikeHtml("<Table>"));
    EXPECT_FALSE(looksLikeHtml("<div>not a start</div>"));
    EXPECT_FALSE(looksLikeHtml("text <html>"));
    // A UTF-16 document's first byte is the mark, so it is plain text, tags and all.
    EXPECT_EQ(textOf(std::string("\xFF\xFE<\0p\0>\0x\0", 10)), "<p>x\n");
}

TEST(Dispatch, PlainTextAndSniffing)
{
    auto abc = extractBytes("abc");
    EXPECT_EQ(abc.status, Status::Done);
    EXPECT_EQ(abc.result.text, "abc\n");
    EXPECT_EQ(extractBytes(std::string(4, '\0')).status, Status::Unsupported);
    EXPECT_EQ(extractBytes("").status, Status::NoText);
    EXPECT_EQ(extractBytes(" \r\n\t ").status, Status::NoText);
    // With a limit of 0 nothing can be kept, which counts as no text.
    EXPECT_EQ(extractBytes("abc", 0).status, Status::NoText);
    // The closing newline counts towards the limit: 9 bytes for the first line, 2 for "li" and 1
    // for the newline make 12.
    auto limited = extractBytes("line one\nline two\n", 12);
    EXPECT_EQ(limited.status, Status::Done);
    EXPECT_TRUE(limited.result.truncated);
    EXPECT_EQ(limited.result.text, "line one\nli\n");
    // The signature alone picks the reader, so a broken archive is reported as damaged and not
    // read as plain text.
    EXPECT_EQ(extractBytes("PK\x03\x04 not really a zip").status, Status::Damaged);
    // Without the PDF engine a PDF is not supported, wherever in the first KiB its header sits.
    std::string junk(700, '\x01');
    // The zero byte keeps the junk from passing as plain text. Without one, as in the last case, a
    // PDF header after 1100 characters is just part of the text.
    junk[3] = '\0';
    EXPECT_EQ(extractBytes(junk + "%PDF-1.7").status, Status::Unsupported);
    std::string far(1100, '\x01');
    far[3] = '\0';
    EXPECT_EQ(extractBytes(far + "%PDF-1.7").status, Status::Unsupported);
    EXPECT_EQ(extractBytes(std::string(1100, 'x') + "%PDF-1.7").status, Status::Done);
}
