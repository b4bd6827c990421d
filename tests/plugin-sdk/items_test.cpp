/*
 * Checks the values a plug-in hands back, and the text helpers, through exact comparisons. Items
 * and effects are converted to JSON and compared as dumped text, where object members stand in
 * byte order of their keys, so the order in which a test sets the fields doesn't matter.
 */
#include "plugin-sdk/quillet.h"

#include <gtest/gtest.h>

using quillet::Item;
using qx::plugin::json::dump;

TEST(PluginItems, MembersAreWrittenOnlyWhenSet)
{
    Item bare("a", "A", "");
    EXPECT_EQ(dump(quillet::toJson(bare)), R"({"id":"a","title":"A"})");

    Item item("b", "B", "sub");
    item.score = 0;
    item.size = 0;
    // An array is not written as open: the expected text below has no such member, while the
    // object set later is written.
    item.open = quillet::JsonArray{1};
    item.data = false;
    item.preview = "p";
    item.valid = false;
    item.details = true;
    item.actions = {{"x", "X", ""}};
    EXPECT_EQ(dump(quillet::toJson(item)),
        R"({"actions":[{"id":"x","key":"","title":"X"}],"data":false,"details":true,"id":"b",)"
        R"("preview":{"text":"p"},"score":0,"size":0,"subtitle":"sub","title":"B","valid":false})");

    // Zero is a real score and is written above; a negative one counts as unset.
    item.score = -1;
    item.open = quillet::JsonObject{{"url", "u"}};
    EXPECT_EQ(dump(quillet::toJson(item)).find("score"), std::string::npos);
    EXPECT_NE(dump(quillet::toJson(item)).find(R"("open":{"url":"u"})"), std::string::npos);
}

TEST(PluginItems, EffectsAndItemLists)
{
    EXPECT_EQ(dump(quillet::copyEffect("t")), R"({"text":"t","type":"copy"})");
    EXPECT_EQ(dump(quillet::notifyEffect("n")), R"({"text":"n","type":"notify"})");
    EXPECT_EQ(dump(quillet::hideEffect()), R"({"type":"hide"})");
    EXPECT_EQ(dump(quillet::keepEffect()), R"({"type":"keep"})");
    EXPECT_EQ(dump(quillet::replaceEffect({})), R"({"items":[],"type":"replace"})");
    EXPECT_EQ(dump(quillet::itemsJson({Item("1", "one", ""), Item("2", "two", "")})),
        R"([{"id":"1","title":"one"},{"id":"2","title":"two"}])");
}

// With "%1: %2", "%2" and "b", filling %2 first gives "%1: b" and then "%2: b". The other order
// would replace the inserted "%2" instead.
TEST(PluginTexts, FormatReplacesTheSecondPlaceholderFirst)
{
    struct Case {
        const char *text, *first, *second, *expected;
    } cases[] = {
        {"Ended %1", "a", "", "Ended a"},
        {"%1 and %1", "x", "", "x and %1"},
        {"%1: %2", "%2", "b", "%2: b"},
        {"%2 then %1", "y", "%1", "y then %1"},
        {"no placeholder", "a", "b", "no placeholder"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillet::format(c.text, c.first, c.second), c.expected) << c.text;
}

TEST(PluginTexts, TrimAndUtf8)
{
    EXPECT_EQ(quillet::trim(" \t\r\n "), "");
    EXPECT_EQ(quillet::trim("\t a b \n"), "a b");
    const std::string text = "PID · 已结束 \xF0\x9F\x98\x80";
    EXPECT_EQ(quillet::toUtf8(quillet::fromUtf8(text)), text);
    // The literal is split because \xFF followed by b would be read as one longer hex escape.
    EXPECT_EQ(quillet::fromUtf8("a\xFF"
                                "b"),
        std::wstring(L"a\uFFFDb"));
    // A sequence cut short gives one U+FFFD per byte, not one for the whole.
    EXPECT_EQ(quillet::fromUtf8("\xE4\xB8"), std::wstring(L"\uFFFD\uFFFD"));
    EXPECT_EQ(quillet::fromUtf8("\xC0\xAF"), std::wstring(L"\uFFFD\uFFFD"));
    EXPECT_TRUE(quillet::toUtf8(L"").empty());
}
