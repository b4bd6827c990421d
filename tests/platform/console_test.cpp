/*
 * Checks charset names, locale lookups, the charset encoder and the terminal and parent process
 * queries.
 */
#include "qx/platform/console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace qx::platform;

TEST(Console, CharsetsCodePagesAndLanguage)
{
    EXPECT_EQ(codePageOfCharset("UTF-8"), 65001u);
    EXPECT_EQ(codePageOfCharset("utf8"), 65001u);
    // This is the name glibc reports for plain ASCII, the charset of the C locale set below. An
    // unknown name gives 0.
    EXPECT_EQ(codePageOfCharset("ANSI_X3.4-1968"), 20127u);
    EXPECT_EQ(codePageOfCharset("gb18030"), 54936u);
    EXPECT_EQ(codePageOfCharset("nothing"), 0u);
    ::setenv("LC_ALL", "C", 1);
    EXPECT_EQ(localeCharset(), "ANSI_X3.4-1968");
    ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(userInterfaceLanguage(), "zh_CN.UTF-8");
    ::unsetenv("LC_ALL");

    // A successful convert() appends to out; a failed one leaves it unchanged, without even the a
    // before the character that does not fit.
    CharsetEncoder ascii("ASCII");
    std::string out = "x";
    EXPECT_TRUE(ascii.convert("abc", out));
    EXPECT_FALSE(ascii.convert("a报", out));
    EXPECT_EQ(out, "xabc");
    CharsetEncoder latin("ISO-8859-1");
    EXPECT_TRUE(latin.convert("é", out));
    EXPECT_EQ(out, "xabc\xE9");
    EXPECT_FALSE(CharsetEncoder("no-such-charset").isOpen());
    EXPECT_FALSE(isTerminal(-1));
    EXPECT_FALSE(parentProcessName().empty());
}
