// The Print bindings of openbox's rc.xml, found in the markup by byte offsets.
#include "qx/platform/desktop_print_key.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace qx::platform;

namespace {

// The text less the spans found.
std::string withoutBindings(const std::string& text)
{
    // Markup that does not parse gives no list at all, which differs from an empty one. The text
    // returned for it equals no expected markup, so such a case fails visibly.
    const std::optional<std::vector<TextSpan>> spans = openboxPrintBindings(text);
    if (!spans)
        return "(does not parse)";
    std::string rest;
    std::size_t at = 0;
    for (const TextSpan& span : *spans) {
        // Copies what lies between the end of the last span and the start of this one. With
        // "ab<x/>cd" and the span 2 to 6 it takes "ab", goes on at 6 and adds "cd" at the end. The
        // spans must therefore come in ascending order and not overlap.
        rest += text.substr(at, span.begin - at);
        at = span.end;
    }
    return rest + text.substr(at);
}

} // namespace

TEST(OpenboxRc, OnlyThePlainPrintBindingsOfTheKeyboardGo)
{
    const std::string head
        = "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n<keyboard>\n";
    const std::string tail = "</keyboard>\n</openbox_config>\n";
    // A binding with lines of its own goes with its indent and line break, so no blank line stays.
    // One that shares a line loses only its element, and the rest of the line keeps its break. A
    // Print inside a chain is a later step of that chain, not the plain key. The ob: prefix is
    // declared nowhere in the head, and its bindings are still found.
    struct Case {
        const char* name;
        std::string keyboard; // what stands in <keyboard>
        std::string kept; // what stays of it
    } cases[] = {
        {"its own lines",
            "  <keybind key=\"Print\">\n    <action name=\"Execute\"/>\n  </keybind>\n  <keybind key=\"A-Print\"/>\n",
            "  <keybind key=\"A-Print\"/>\n"},
        {"empty, single quotes", "\t<keybind key='Print' chroot=\"false\" />\n", ""},
        {"sharing a line", "<keybind key=\"W-e\"/><keybind key=\"Print\"><action name=\"Exit\"/></keybind>\n",
            "<keybind key=\"W-e\"/>\n"},
        {"a chain keeps its inner Print", "<keybind key=\"C-a\"><keybind key=\"Print\"/></keybind>\n",
            "<keybind key=\"C-a\"><keybind key=\"Print\"/></keybind>\n"},
        {"markup that only looks like one",
            "<!-- <keybind key=\"Print\"/> -->\n<keybind key=\"F1\"><action name=\"Execute\"><command><![CDATA[echo "
            "<keybind key=\"Print\"/>]]></command></action></keybind>\n",
            "<!-- <keybind key=\"Print\"/> -->\n<keybind key=\"F1\"><action name=\"Execute\"><command><![CDATA[echo "
            "<keybind key=\"Print\"/>]]></command></action></keybind>\n"},
        {"two of them, in a prefixed namespace",
            "<ob:keybind key=\"Print\"/>\n<x/>\n<ob:keybind key=\"Print\"></ob:keybind>\n", "<x/>\n"},
        {"a value with a > in it", "<keybind key=\"Print\"><action name=\"Execute\" command=\"a>b\"/></keybind>\n", ""},
    };
    // Head and tail stand on both sides of the comparison, so a cut that is off by a single byte
    // shows too.
    for (const Case& c : cases)
        EXPECT_EQ(withoutBindings(head + c.keyboard + tail), head + c.kept + tail) << c.name;
    // A Print binding of the mouse section, or outside the keyboard, is no key binding.
    const std::string mouse = "<openbox_config><mouse><keybind key=\"Print\"/></mouse><keyboard/></openbox_config>";
    EXPECT_EQ(withoutBindings(mouse), mouse);
}

TEST(OpenboxRc, MarkupThatDoesNotParseIsLeftAlone)
{
    // In turn: an element closed by the wrong tag, a root never closed, an open comment, a value
    // without quotes and a quote never closed. Some hold a Print binding, but no offsets may be
    // given for them.
    for (const char* text : {"<openbox_config><keyboard><keybind key=\"Print\"></keyboard></openbox_config>",
             "<openbox_config><keyboard><keybind key=\"Print\"/></keyboard>", "<openbox_config><!-- open",
             "<openbox_config key=Print/>",
             "<openbox_config><keyboard><keybind key=\"Print/></keyboard></openbox_config>"})
        EXPECT_FALSE(openboxPrintBindings(text)) << text;
}

TEST(OpenboxRc, TheStockFileLosesItsPrintBindingOnlyAndTakesItBackAtTheKeyboardsEnd)
{
    std::ifstream file("/etc/xdg/openbox/rc.xml");
    if (!file)
        GTEST_SKIP() << "openbox is not installed";
    std::stringstream read;
    read << file.rdbuf();
    const std::string stock = read.str();
    const std::optional<std::vector<TextSpan>> spans = openboxPrintBindings(stock);
    ASSERT_TRUE(spans);
    // Has to be an ASSERT, since front() below needs a span to exist.
    ASSERT_EQ(spans->size(), 1u);
    const std::string binding = stock.substr(spans->front().begin, spans->front().end - spans->front().begin);
    // The span reaches from the indent to the line break, so the binding can be put back as it is,
    // without adding white space.
    EXPECT_EQ(binding,
        "  <keybind key=\"Print\">\n    <action name=\"Execute\"><command>scrot</command></action>\n  </keybind>\n");
    const std::string rest = withoutBindings(stock);
    // Looked up in the shortened text: the cut lies before the end tag, so an offset from the
    // stock file would no longer fit.
    const std::optional<std::size_t> end = openboxKeyboardEnd(rest);
    ASSERT_TRUE(end);
    // "</keyboard>" has 11 characters; the offset is that of its first one.
    EXPECT_EQ(rest.substr(*end, 11), "</keyboard>");
    const std::string back = rest.substr(0, *end) + binding + rest.substr(*end);
    EXPECT_EQ(back, stock) << "the stock binding stands last in <keyboard>";
}
