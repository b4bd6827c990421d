/*
 * Calls the command line's text, settings, environment and encoding helpers directly, without a
 * host or a qx process, and compares exact results. The writer tests go through real descriptors,
 * a pipe and /dev/full, so they see the bytes and errors that reach the system. Language choice,
 * environment variables and the SIGPIPE setting belong to the whole process and outlast a test
 * unless it puts them back.
 */
#include "cli/console_writer.h"
#include "cli/environment.h"
#include "cli/phrase.h"
#include "cli/settings.h"
#include "cli/text_measure.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

using namespace qx::cli;

TEST(Messages, LanguageAndFormatting)
{
    // True means English. The samples pin that case does not matter and that further letters after
    // "zh" or "en" are accepted.
    EXPECT_FALSE(chooseLanguage("zh-CN"));
    EXPECT_FALSE(chooseLanguage("ZH"));
    EXPECT_FALSE(chooseLanguage("zhx"));
    EXPECT_TRUE(chooseLanguage("EN-us"));
    EXPECT_TRUE(chooseLanguage("english"));
    ::setenv("LC_ALL", "zh_CN.UTF-8", 1);
    // A value that names neither language falls back to the locale: zh_CN gives Chinese, while
    // de_DE gives English.
    EXPECT_FALSE(chooseLanguage("ja"));
    EXPECT_FALSE(chooseLanguage("system"));
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_TRUE(chooseLanguage("x"));
    ::unsetenv("LC_ALL");

    constexpr Phrase two{"{} 到 {}", "{} to {}"};
    setEnglish(false);
    EXPECT_EQ(formatText(two, "a", 7), "a 到 7");
    setEnglish(true);
    EXPECT_EQ(formatText(two, std::string("a"), -3), "a to -3");

    // "\r\n" becomes one escaped "\n", not two. Other control characters turn into spaces, but
    // 0x7F passes unchanged.
    EXPECT_EQ(oneLine("a\r\nb\rc\nd"), "a\\nb\\nc\\nd");
    EXPECT_EQ(oneLine("x\ty"), "x\\ty");
    EXPECT_EQ(oneLine("\x01\x1b\x7f"), "  \x7f");
}

TEST(TextMeasure, WidthsSizesTimesAndDigits)
{
    // Two wide characters at 2 columns each plus the 5 of ".docx" make 9. The emoji below counts
    // 1, the rare ideograph after it 2.
    EXPECT_EQ(displayWidth("报告.docx"), 9u);
    EXPECT_EQ(displayWidth("\xF0\x9F\x98\x80"), 1u);
    EXPECT_EQ(displayWidth("\xF0\xA0\x80\x80"), 2u);
    // 10188 / 1024 is 9.949 and shows as "9.9"; 10189 / 1024 is 9.950, would round to 10.0 and so
    // loses its decimal. The unit is picked before rounding, which is why 1048575 stays "1024 KB",
    // and PB is the largest unit.
    const std::pair<std::int64_t, const char*> sizes[]
        = {{1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"}, {10188, "9.9 KB"}, {10189, "10 KB"},
            {1048575, "1024 KB"}, {123456789, "118 MB"}, {-1, "-"}, {1LL << 60, "1024 PB"}, {0, "0 B"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(sizeText(bytes), text) << bytes;
    // Times are cut to the minute without a time zone shift; text that is no time passes through,
    // and empty text becomes "-".
    EXPECT_EQ(timeText("2025-03-07T14:05:09Z"), "2025-03-07 14:05");
    EXPECT_EQ(timeText("2025-03-07 14:05"), "2025-03-07 14:05");
    EXPECT_EQ(timeText("yesterday"), "yesterday");
    EXPECT_EQ(timeText(""), "-");
    EXPECT_EQ(groupDigits(0), "0");
    EXPECT_EQ(groupDigits(1000), "1,000");
    EXPECT_EQ(groupDigits(-1234567), "-1,234,567");
    EXPECT_EQ(toLower("RePORT Ä"), "report ä");
}

TEST(HostSettings, ReadsTheTwoKeys)
{
    // A byte order mark, a lower-case section name, spaces, quotes and CRLF all have to be
    // accepted in one file.
    Settings s = readSettings("\xEF\xBB\xBF[mcp]\r\nenabled = \"0\"\r\n[Appearance]\r\nLanguage = \"en\"\r\n");
    EXPECT_FALSE(s.mcpEnabled);
    EXPECT_EQ(s.language, "en");
    // "off" still counts as enabled, unlike "0" and "FALSE". A key placed before the section does
    // not count, which leaves the default of false.
    EXPECT_TRUE(readSettings("[Mcp]\nEnabled=off\n").mcpEnabled);
    EXPECT_FALSE(readSettings("[Mcp]\nEnabled=FALSE\n").mcpEnabled);
    EXPECT_FALSE(readSettings("Enabled=1\n[Mcp]\n").mcpEnabled);
    EXPECT_EQ(readSettings("[Other]\nLanguage=zh\n").language, "system");
    // The later "yes" wins over the earlier 0, in spite of the unclosed header between them and
    // the missing final newline.
    EXPECT_TRUE(readSettings("[Mcp]\nEnabled=0\n; x\n[Mcp\nEnabled = yes").mcpEnabled);

    Settings missing = loadSettings("/nonexistent/Quillet.ini");
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.language, "system");
    EXPECT_EQ(missing.path, "/nonexistent/Quillet.ini");
}

TEST(Environment, FilesPathsAndErrorTexts)
{
    char folder[] = "/tmp/qx-env-XXXXXX";
    ASSERT_TRUE(::mkdtemp(folder));
    std::string file = std::string(folder) + "/twenty";
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::write(fd, "01234567890123456789", 20), 20);
    ::close(fd);
    std::string bytes;
    // The limit is inclusive: the 20-byte file is refused at 10 and read at 20.
    EXPECT_FALSE(readFileBytes(file, bytes, 10));
    EXPECT_TRUE(readFileBytes(file, bytes, 20));
    EXPECT_EQ(bytes.size(), 20u);
    EXPECT_EQ(pathKind(file), PathKind::File);
    EXPECT_EQ(pathKind(folder), PathKind::Folder);
    EXPECT_EQ(pathKind(file + "x"), PathKind::Missing);
    ::unlink(file.c_str());
    ::rmdir(folder);

    EXPECT_EQ(fullPath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(fullPath("/.."), "/");
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    // Resolved as text: "x" does not have to exist for ".." to cancel it.
    EXPECT_EQ(fullPath("x/../y"), std::string(cwd) + "/y");

    EXPECT_EQ(win32ErrorText(2), "The system cannot find the file specified");
    EXPECT_EQ(win32ErrorText(12345), "error 12345");

    ::setenv("QX_TEST_EMPTY", "", 1);
    EXPECT_TRUE(envPresent("QX_TEST_EMPTY"));
    EXPECT_EQ(envValue("QX_TEST_EMPTY"), "");
    ::unsetenv("QX_TEST_EMPTY");
    EXPECT_FALSE(envPresent("QX_TEST_EMPTY"));
}

TEST(CodePages, EncodingNamesAndLossyEncoding)
{
    EXPECT_TRUE(parseEncoding("UTF-8").valid);
    EXPECT_EQ(parseEncoding("Utf16LE").kind, EncodingKind::Utf16);
    EXPECT_FALSE(parseEncoding("latin").valid);

    CodePageEncoder ascii(CodePage{20127, "ANSI_X3.4-1968"});
    std::string out;
    // True reports that characters were lost, with one "?" for each character, not for each UTF-8
    // byte.
    EXPECT_TRUE(ascii.encode("a报告b", out));
    EXPECT_EQ(out, "a??b");
    out.clear();
    // With escaping on nothing is lost, so the result is false. A character beyond 0xFFFF becomes
    // a surrogate pair.
    ascii.jsonEscape = true;
    EXPECT_FALSE(ascii.encode("报\xF0\x9F\x98\x80", out));
    EXPECT_EQ(out, "\\u62a5\\ud83d\\ude00");

    CodePageEncoder latin(CodePage{28591, "ISO-8859-1"});
    out.clear();
    EXPECT_FALSE(latin.encode("é", out));
    EXPECT_EQ(out, "\xE9");

    CodePageEncoder utf16(CodePage{1200, "UTF-16LE"});
    out.clear();
    utf16.encode("a\xF0\x9F\x98\x80", out);
    // The length is given because the text contains NULs: 2 bytes for "a" and 4 for the surrogate
    // pair, low byte first.
    EXPECT_EQ(out, std::string("a\0\x3D\xD8\x00\xDE", 6));
}

TEST(CodePages, WriterCountsLinesThatLostCharacters)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        // The inner block ends the writer's life before the pipe is read. "报告 two" comes in two
        // writes but counts as one lossy line, and "third 报" is not counted until writeNul ends
        // it, which takes the count from 2 to 3.
        ConsoleWriter writer(fds[1], CodePage{20127, "ANSI_X3.4-1968"});
        writer.write("报告 one\nplain\n报");
        writer.write("告 two\nthird 报");
        EXPECT_EQ(writer.lossyLines(), 2u);
        EXPECT_TRUE(writer.lineLostCharacters());
        writer.writeNul();
        EXPECT_EQ(writer.lossyLines(), 3u);
    }
    ::close(fds[1]);
    char buffer[256];
    ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), std::string("?? one\nplain\n?? two\nthird ?\0", 28));
}

TEST(CodePages, AWriterWhoseReaderWentAwayRecordsNoError)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    ::signal(SIGPIPE, SIG_IGN);
    // SIGPIPE is ignored beforehand, because writing to a pipe without a reader would otherwise
    // end the test process. The writer then counts as failed but keeps error 0, unlike the full
    // disk below.
    ConsoleWriter writer(fds[1], utf8CodePage());
    writer.write("lost");
    writer.flush();
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(writer.error(), 0u);
    ::close(fds[1]);

    int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ConsoleWriter disk(full, utf8CodePage());
    disk.write("x");
    disk.flush();
    EXPECT_EQ(disk.error(), 112u);
    ::close(full);
}
