/*
 * Follows an error from its errno to a Win32 number (fromErrno, lastError) and on to words:
 * errorText takes the language as an argument, userErrorText takes it from the locale last given
 * to setUserLocale. That locale outlives a test, so the tests that set it end by going back to
 * "en". An errno without a Win32 number stays inside its code, and its words come from the C
 * library instead of our own table.
 */
#include "qx/platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace qx::platform;

namespace {

// The low 16 bits hold the Win32 number. ENXIO and ESTALE both leave 31 there and differ only in
// the bits above, so code that asks for a general failure has to mask first.
const ErrorCode codeMask = 0xFFFF;

// The size is compared first because a shorter text would make the subtraction wrap round and
// compare() throw. Bytes are compared, so the Chinese full stop matches as its whole UTF-8
// sequence.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

TEST(Errors, ErrnoMapsToWin32Numbers)
{
    struct Case {
        int errnoValue;
        ErrorCode code;
    };
    // Two errnos may share a number: EACCES and EPERM are both 5. The last two values are no errno
    // at all and give a bare 31, with nothing kept in the upper bits.
    const Case cases[] = {
        {0, 0},
        {ENOENT, 2},
        {ENOTDIR, 3},
        {EACCES, 5},
        {EPERM, 5},
        {EXDEV, 17},
        {ETXTBSY, 32},
        {EEXIST, 183},
        {EPIPE, 109},
        {ENOSPC, 112},
        {ENOTEMPTY, 145},
        {ETIMEDOUT, 258},
        {EINVAL, 87},
        {EMFILE, 4},
        {ENOMEM, 8},
        {12345, 31},
        {-1, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fromErrno(c.errnoValue), c.code) << c.errnoValue;

    // Set right before the call, since a library call in between could change it.
    errno = EXDEV;
    EXPECT_EQ(lastError(), error::notSameDevice);
}

TEST(Errors, AnErrnoWithoutAWin32NumberIsAGeneralFailureThatKeepsItsErrno)
{
    const ErrorCode noDevice = fromErrno(ENXIO);
    const ErrorCode stale = fromErrno(ESTALE);
    EXPECT_EQ(noDevice & codeMask, error::genFailure);
    EXPECT_EQ(stale & codeMask, error::genFailure);
    // Unequal to the bare 31 and to each other: this is what lets errorText tell the two apart
    // below.
    EXPECT_NE(noDevice, error::genFailure);
    EXPECT_NE(noDevice, stale);
    EXPECT_EQ(errorText(noDevice), "No such device or address");
    EXPECT_EQ(errorText(stale), "Stale file handle");
}

TEST(Errors, OurWordsForEveryCodeInEachLanguage)
{
    struct Case {
        ErrorCode code;
        const char* english;
        const char* chinese;
        const char* russian;
    };
    const Case cases[] = {
        {2, "The system cannot find the file specified.", "系统找不到指定的文件。", "Не удаётся найти указанный файл."},
        {5, "Access is denied.", "拒绝访问。", "Отказано в доступе."},
        {109, "The pipe has been ended.", "管道已结束。", "Канал был закрыт."},
        {112, "There is not enough space on the disk.", "磁盘空间不足。", "Недостаточно места на диске."},
        {231, "All pipe instances are busy.", "所有管道实例都在使用中。", "Все копии канала заняты."},
        {258, "The wait operation timed out.", "等待的操作超时。", "Время ожидания операции истекло."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorText(c.code), c.english);
        EXPECT_EQ(errorText(c.code, TextLanguage::chinese), c.chinese);
        EXPECT_EQ(errorText(c.code, TextLanguage::russian), c.russian);
    }

    // Every code below 2000 has words in all three languages or in none. The count of worded codes
    // keeps the loop from passing on a table that lost its entries, as empty texts alone would
    // satisfy it.
    int worded = 0;
    for (ErrorCode code = 0; code < 2000; ++code) {
        const std::string english = errorText(code);
        const std::string chinese = errorText(code, TextLanguage::chinese);
        const std::string russian = errorText(code, TextLanguage::russian);
        EXPECT_EQ((english + chinese + russian).find_first_of("\r\n"), std::string::npos) << code;
        if (english.empty()) {
            EXPECT_EQ(chinese + russian, "") << code;
            continue;
        }
        ++worded;
        EXPECT_TRUE(endsWith(english, ".")) << code;
        EXPECT_TRUE(endsWith(chinese, "。")) << code;
        EXPECT_TRUE(endsWith(russian, ".")) << code;
        EXPECT_NE(russian, english) << code;
        // No Windows names are left in words shown on Linux.
        for (const char* windows : {"Win32", "%1", "ReadProcessMemory", "drive", "volume label", "Overlapped"})
            EXPECT_EQ(english.find(windows), std::string::npos) << code << ": " << english;
    }
    EXPECT_GT(worded, 50);
    EXPECT_EQ(errorText(12345), "");
    EXPECT_EQ(errorText(12345, TextLanguage::chinese), "");
    // A number that only looks like one carrying an errno is no text of ours.
    EXPECT_EQ(errorText(4'000'000'000u), "");
    // The low 16 bits are 0 here, not the 31 that a kept errno comes with.
    EXPECT_EQ(errorText(0x20060000), "");
}

TEST(Errors, TheLanguageOfALocale)
{
    struct Case {
        const char* locale;
        TextLanguage language;
    };
    // Only the language part counts, in either case and with "_" or "-" after it; a lone "z" is
    // too short to be Chinese. What is neither Chinese nor Russian, the empty name included, reads
    // as English.
    const Case cases[] = {
        {"zh_CN.UTF-8", TextLanguage::chinese},
        {"ZH-tw", TextLanguage::chinese},
        {"zh", TextLanguage::chinese},
        {"ru_RU.KOI8-R", TextLanguage::russian},
        {"RU", TextLanguage::russian},
        {"en_US.UTF-8", TextLanguage::english},
        {"de_DE", TextLanguage::english},
        {"C.UTF-8", TextLanguage::english},
        {"z", TextLanguage::english},
        {"", TextLanguage::english},
    };
    for (const Case& c : cases)
        EXPECT_EQ(languageOfLocale(c.locale), c.language) << c.locale;
}

TEST(Errors, UserTextsFollowThePersonsLocale)
{
    const ErrorCode noDevice = fromErrno(ENXIO);
    setUserLocale("zh_CN");
    EXPECT_EQ(userErrorText(error::diskFull), "磁盘空间不足。");
    setUserLocale("ru_RU.UTF-8");
    EXPECT_EQ(userErrorText(error::diskFull), "Недостаточно места на диске.");
    setUserLocale("C.UTF-8");
    EXPECT_EQ(userErrorText(error::diskFull), "There is not enough space on the disk.");
    EXPECT_EQ(userErrorText(noDevice), "No such device or address");

    // The environment's locale when none is named.
    ::setenv("LC_ALL", "zh_TW.UTF-8", 1);
    // LC_ALL is gone again before the text is asked for, so the environment has to be read in this
    // call and not later by userErrorText.
    setUserLocale("");
    ::unsetenv("LC_ALL");
    EXPECT_EQ(userErrorText(error::accessDenied), "拒绝访问。");
    setUserLocale("en");
}

// The C library's texts in a locale the test compiles into a scratch folder,
// as a Russian desktop has it generated.
TEST(Errors, AnUnmappedErrnoIsTheCLibrarysTextInThePersonsLocale)
{
    if (!std::filesystem::exists("/usr/share/i18n/locales/ru_RU")
        || !std::filesystem::exists("/usr/share/locale/ru/LC_MESSAGES/libc.mo"))
        GTEST_SKIP() << "needs Debian's locales and libc-l10n";
    // An array and not a pointer to the literal, because mkdtemp writes the folder's final name
    // over the X's.
    char folder[] = "/tmp/quillet-locales-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // glibc looks for a locale as a folder of that name under LOCPATH, which is set to the parent
    // below.
    const std::string compiled = std::string(folder) + "/ru_RU.UTF-8";
    const std::string command = "localedef -i ru_RU -f UTF-8 " + compiled + " >/dev/null 2>&1";
    const int made = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(made) && WEXITSTATUS(made) <= 1) << made; // 1: warnings only
    ::setenv("LOCPATH", folder, 1);
    ::unsetenv("LANGUAGE");

    const ErrorCode noDevice = fromErrno(ENXIO);
    // Named without a character set, yet the UTF-8 locale has to be found. LANGUAGE is unset above
    // because gettext prefers it to the locale when it picks a translation.
    setUserLocale("ru_RU");
    EXPECT_EQ(userErrorText(noDevice), "Нет такого устройства или адреса");
    EXPECT_EQ(errorText(noDevice, TextLanguage::russian), "Нет такого устройства или адреса");
    // Log lines stay English whatever the person reads.
    EXPECT_EQ(errorText(noDevice), "No such device or address");
    // Our own words win over the C library's for a code we have them for.
    EXPECT_EQ(userErrorText(fromErrno(ENOSPC)), "Недостаточно места на диске.");
    // The same code turns English again, so a text fetched in Russian must not stick to it.
    setUserLocale("en");
    EXPECT_EQ(userErrorText(noDevice), "No such device or address");

    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(folder);
}
