/*
 * Checks conversion from numbered code pages to UTF-16 and the lead byte test for double-byte
 * ones.
 */
#include "qx/platform/codepage.h"

#include <gtest/gtest.h>

using namespace qx::platform;

TEST(CodePage, ConvertsAndReplacesUndefinedBytes)
{
    EXPECT_EQ(toUtf16("\xD6\xD0\xCE\xC4", 936), u"中文");
    EXPECT_EQ(toUtf16("caf\xE9 \x80", 1252), u"caf\u00E9 \u20AC");
    EXPECT_EQ(toUtf16("a\xFF"
                      "b",
                  65001),
        u"a\xFFFD"
        u"b");
    // A lead byte with nothing after it becomes one U+FFFD; an unknown code page, below, gives no
    // value at all.
    EXPECT_EQ(toUtf16("\xD6", 936), u"\xFFFD");
    EXPECT_EQ(toUtf16("\x82\xA0", 932), u"あ");
    EXPECT_FALSE(toUtf16("x", 99999).has_value());
}

TEST(CodePage, LeadBytesOfDoubleByteCodePages)
{
    EXPECT_TRUE(isLeadByte(936, 0x81));
    EXPECT_FALSE(isLeadByte(936, 0x80));
    EXPECT_TRUE(isLeadByte(932, 0xE0));
    EXPECT_FALSE(isLeadByte(932, 0xA0));
    EXPECT_FALSE(isLeadByte(1252, 0x81));
    EXPECT_FALSE(isLeadByte(65001, 0xE4));
}
