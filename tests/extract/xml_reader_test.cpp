/*
 * Feeds XML to the pull reader through a callback that hands out a few bytes at a time, so that
 * tags, entities and text are cut at awkward places. Most cases compare a compact trace of the
 * events with an expected string; the others call next() themselves to look at attributes or at
 * the single pieces of a long text. What name() and text() return is copied before the next event
 * is fetched.
 */
#include "extract/xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using qx::extract::XmlReader;

namespace {

// A reader over `xml`, fed in pieces of `step` bytes.
XmlReader over(const std::string& xml, std::size_t step = 7)
{
    // The position is shared, so a copy of the callback reads on from the same place instead of
    // starting over. The XML is captured by value because callers pass temporaries.
    auto at = std::make_shared<std::size_t>(0);
    return XmlReader([xml, at, step](char* buffer, std::size_t capacity) {
        // Never more than the buffer holds, and 0 once everything was handed out, which tells the
        // reader that the input has ended.
        std::size_t n = std::min({capacity, step, xml.size() - *at});
        std::memcpy(buffer, xml.data() + *at, n);
        *at += n;
        return n;
    });
}

// Events as a compact trace: <name, </name, "text".
std::string trace(const std::string& xml, std::size_t step = 7)
{
    XmlReader reader = over(xml, step);
    std::string out;
    for (XmlReader::Event e; (e = reader.next()) != XmlReader::Eof;) {
        if (e == XmlReader::Start)
            out += "<" + std::string(reader.name());
        else if (e == XmlReader::End)
            out += "</" + std::string(reader.name());
        else
            out += "\"" + std::string(reader.text()) + "\"";
    }
    return out;
}

} // namespace

TEST(XmlReader, EventsAcrossSmallFills)
{
    // Prefixes are dropped from names, a blank before the closing bracket is accepted, and an
    // empty element such as br yields both a start and an end.
    EXPECT_EQ(trace("<?xml version='1.0'?><!-- c --><w:p><w:t xml:space=\"preserve\">a b</w:t ><br/></w:p>"),
        "<p<t\"a b\"</t<br</br</p");
    // The "]>" inside the quoted entity value must not be taken for the end of the DOCTYPE.
    EXPECT_EQ(trace("<!DOCTYPE x [ <!ENTITY a \"]>\"> <!ELEMENT x ANY> ]><x>y</x>", 3), "<x\"y\"</x");
    // Character 0 becomes U+FFFD, while unknown entities and a reference without its semicolon
    // stay in the text as written.
    EXPECT_EQ(trace("<a>&amp;&lt;&#20013;&#0;&unknown;&#x41</a>"), "<a\"&<中\xEF\xBF\xBD&unknown;&#x41\"</a");
    EXPECT_EQ(trace("<a>x &amp y &aaaaaaaaaaaaaa;</a>"), "<a\"x &amp y &aaaaaaaaaaaaaa;\"</a");
    EXPECT_EQ(trace("<a><![CDATA[<b>&amp;</b>]]></a>"), "<a\"<b>&amp;</b>\"</a");
    // Input that stops inside a tag gives no event for that tag, and no ends are made up for
    // elements still open.
    EXPECT_EQ(trace("<a>unclosed <b"), "<a\"unclosed \"");
    EXPECT_EQ(trace("<a><!-- never closed"), "<a");
}

TEST(XmlReader, AttributesQuotedAndPrefixed)
{
    // The bracket inside the quoted title must not end the tag, and the attribute without a value
    // must not hide the one after it.
    XmlReader reader = over("<sheet name=\"a&gt;b\" title='x > y' r:id=\"rId7\" bad value=\"v\"/>");
    ASSERT_EQ(reader.next(), XmlReader::Start);
    EXPECT_EQ(reader.name(), "sheet");
    EXPECT_EQ(reader.attribute("name"), "a>b");
    EXPECT_EQ(reader.attribute("title"), "x > y");
    EXPECT_EQ(reader.attribute("id"), "rId7");
    // attribute() ignores a prefix, while prefixedAttribute() demands one: r:id answers to both, a
    // plain id only to the first.
    EXPECT_EQ(reader.prefixedAttribute("id"), "rId7");
    EXPECT_EQ(reader.attribute("value"), "v");
    EXPECT_EQ(reader.attribute("missing"), "");
    ASSERT_EQ(reader.next(), XmlReader::End);
    EXPECT_EQ(reader.name(), "sheet");
    EXPECT_EQ(reader.attribute("name"), "");

    XmlReader plain = over("<sldId id=\"5\"/>");
    ASSERT_EQ(plain.next(), XmlReader::Start);
    EXPECT_EQ(plain.prefixedAttribute("id"), "");
    EXPECT_EQ(plain.attribute("id"), "5");
}

TEST(XmlReader, LongTextArrivesInPiecesThatSplitNothing)
{
    std::string text;
    // Ten bytes per round, so a cut after 65536 bytes would fall six bytes into a round, right
    // behind the ampersand.
    while (text.size() < 100 * 1024)
        text += "ab\xE4\xB8\xAD&amp;";
    std::string joined;
    XmlReader reader = over(text, 65536);
    int pieces = 0;
    for (XmlReader::Event e; (e = reader.next()) != XmlReader::Eof;) {
        ASSERT_EQ(e, XmlReader::Text);
        std::string_view piece = reader.text();
        ASSERT_FALSE(piece.empty());
        std::size_t lead = piece.size();
        // Steps back over continuation bytes to the last lead byte. For a piece ending in E4 B8 AD
        // it stops at E4, which announces three bytes, and three are there.
        while (lead > 0 && (static_cast<unsigned char>(piece[lead - 1]) & 0xC0) == 0x80)
            --lead;
        ASSERT_GT(lead, 0u);
        unsigned char b = static_cast<unsigned char>(piece[lead - 1]);
        std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        EXPECT_EQ(piece.size() - (lead - 1), length) << "piece ends inside a sequence";
        joined += piece;
        ++pieces;
    }
    EXPECT_GT(pieces, 1);
    std::string expected;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 5, "&amp;") == 0) {
            expected += '&';
            i += 5;
        } else {
            expected += text[i++];
        }
    }
    EXPECT_EQ(joined, expected);

    std::string cdata = "<x><![CDATA[" + std::string(200 * 1024, 'c') + "]]></x>";
    XmlReader big = over(cdata, 65536);
    ASSERT_EQ(big.next(), XmlReader::Start);
    std::size_t total = 0;
    int events = 0;
    XmlReader::Event e;
    while ((e = big.next()) == XmlReader::Text) {
        total += big.text().size();
        ++events;
    }
    EXPECT_EQ(e, XmlReader::End);
    EXPECT_EQ(total, 200u * 1024);
    EXPECT_GT(events, 1);
}

TEST(XmlReader, TagLongerThanOneMebibyteEndsTheInput)
{
    // The tag is 70000 bytes past the limit. The reader stops there for good, so neither c nor the
    // end of a is reported.
    std::string xml = "<a><b title=\"" + std::string(0x100000 + 70000, 'x') + "\"/><c/></a>";
    EXPECT_EQ(trace(xml, 65536), "<a");
}
