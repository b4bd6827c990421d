/*
 * Checks one optional number, the PrtScn setting, through its reads, writes, settling and text
 * form. The environment chooses where it lives: one fixture points QX_PLATFORM_ROOT at a temporary
 * folder and works on registry values, the other unsets it and works on GNOME's screenshot binding
 * in GSettings' memory backend. In the desktop cases a write of 0 takes Print out of the binding
 * and a record file remembers the earlier list, so that a later write can give it back. The
 * environment belongs to the whole process, so each fixture has to set its variables before the
 * first read.
 */
#include "capture/pins/print_screen_key.h"

#include "qx/platform/desktop_settings.h"
#include "qx/platform/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace qx::capture;
namespace pf = qx::platform;

namespace {

class PrintScreenKey : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each one starts on an empty root. setenv
    // copies the text, so the temporary byte array may die with the statement.
    void SetUp() override { ::setenv("QX_PLATFORM_ROOT", QFile::encodeName(root_.path()).constData(), 1); }
    void TearDown() override { ::unsetenv("QX_PLATFORM_ROOT"); }
    QTemporaryDir root_;
};

} // namespace

TEST_F(PrintScreenKey, ReadsWritesAndRemovesTheValue)
{
    // An absent value reads as nullopt, and removing what is not there still counts as success.
    EXPECT_FALSE(readPrintScreenKey());
    EXPECT_TRUE(writePrintScreenKey(std::nullopt));
    EXPECT_TRUE(writePrintScreenKey(0u));
    // Compares with a number because a stored 0 must stay distinct from an absent value; a plain
    // truth test would pass for both 0 and 1.
    EXPECT_EQ(readPrintScreenKey(), 0u);
    EXPECT_TRUE(writePrintScreenKey(1u));
    EXPECT_EQ(readPrintScreenKey(), 1u);
    EXPECT_TRUE(writePrintScreenKey(std::nullopt));
    EXPECT_FALSE(readPrintScreenKey());

    // The same value name under another key path is a separate value: 7 is stored there while the
    // default path, emptied above, stays absent.
    EXPECT_TRUE(writePrintScreenKey(7u, QStringLiteral("Software\\Elsewhere")));
    EXPECT_EQ(readPrintScreenKey(QStringLiteral("Software\\Elsewhere")), 7u);
    EXPECT_FALSE(readPrintScreenKey());
}

TEST_F(PrintScreenKey, OnlyADwordCounts)
{
    // Stores the text "1" under the very name the reader uses, so only the value's type can make
    // the read come back empty.
    ASSERT_EQ(pf::writeRegistryValue(pf::RegistryHive::CurrentUser, printScreenKeyboardKey, printScreenValueName,
                  pf::RegistryValue::text("1")),
        pf::error::success);
    EXPECT_FALSE(readPrintScreenKey());
}

namespace {

// The desktop's own settings in memory, with GNOME's schemas as installed.
class DesktopPrintKey : public ::testing::Test {
protected:
    // The backend has to be chosen before the first settings access, because GLib picks its
    // default backend once per process. The state folder is new for each test, so no record
    // carries over, while the settings in memory do last from test to test.
    void SetUp() override
    {
        ::unsetenv("QX_PLATFORM_ROOT");
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("XDG_STATE_HOME", QFile::encodeName(state_.path()).constData(), 1);
        if (!pf::readDesktopKeys(pf::DesktopSetting::ScreenshotUiKeys))
            GTEST_SKIP() << "GNOME's shell key bindings are not installed";
    }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }
    static std::vector<std::string> binding()
    {
        // A failed read becomes a list that no test expects, so it shows up as a plain mismatch
        // rather than an exception.
        return pf::readDesktopKeys(pf::DesktopSetting::ScreenshotUiKeys).value_or(std::vector<std::string>{"?"});
    }
    QTemporaryDir state_;
};

// Takes the flag by reference: callbacks run by processEvents set it during the loop, and a copy
// would stay false. Gives up after 5 seconds and returns at once if the flag is already set.
bool waitFor(const bool& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done;
}

} // namespace

TEST_F(DesktopPrintKey, IsTakenFromTheDesktopsBindingAndGivenBack)
{
    EXPECT_EQ(readPrintScreenKey(), 1u);
    // A second shortcut beside Print lets the test see that a take removes Print alone.
    ASSERT_TRUE(
        pf::writeDesktopKeys(pf::DesktopSetting::ScreenshotUiKeys, {"Print", "<Super>p"}) == pf::error::success);
    bool changed = false;
    // Declared after the flag its callback writes to, so the watch is destroyed first.
    PrintScreenKeyWatch watch(PrintScreenKeyWatch::openDesktopSource(), [&] { changed = true; });

    EXPECT_TRUE(writePrintScreenKey(0u));
    EXPECT_EQ(binding(), std::vector<std::string>{"<Super>p"});
    EXPECT_EQ(readPrintScreenKey(), 0u);
    EXPECT_TRUE(waitFor(changed));

    // The desktop's settings put it back: the watch tells.
    changed = false;
    ASSERT_TRUE(
        pf::writeDesktopKeys(pf::DesktopSetting::ScreenshotUiKeys, {"<Super>p", "Print"}) == pf::error::success);
    EXPECT_TRUE(waitFor(changed));
    EXPECT_EQ(readPrintScreenKey(), 1u);

    // The list now has Print last, unlike at the first take. Getting this order back proves that
    // the second take made its own record instead of reusing the first.
    EXPECT_TRUE(writePrintScreenKey(0u));
    EXPECT_TRUE(writePrintScreenKey(std::nullopt)); // given back as the last take found it
    EXPECT_EQ(binding(), (std::vector<std::string>{"<Super>p", "Print"}));
    EXPECT_TRUE(writePrintScreenKey(1u)); // nothing taken: nothing changes
    EXPECT_EQ(binding(), (std::vector<std::string>{"<Super>p", "Print"}));
}

// A run that ended between recording GNOME's keys and changing them leaves a
// record the binding contradicts: it goes, and nothing is given back twice.
// A run that ended after the change leaves a take that stands.
TEST_F(DesktopPrintKey, AnEarlierRunsRecordIsSettled)
{
    // The order here is the reverse of the record written below, so a wrong give-back would show
    // as a changed order.
    ASSERT_TRUE(
        pf::writeDesktopKeys(pf::DesktopSetting::ScreenshotUiKeys, {"<Super>p", "Print"}) == pf::error::success);
    const QString record = state_.filePath(QStringLiteral("quillet/print-key-gnome"));
    ASSERT_TRUE(QDir().mkpath(state_.filePath(QStringLiteral("quillet"))));
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Print\n<Super>p\n");
    // Closing flushes the buffered lines, which settlePrintScreenKey could otherwise miss.
    file.close();
    EXPECT_FALSE(settlePrintScreenKey()) << "the binding holds Print: the take never happened";
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_EQ(binding(), (std::vector<std::string>{"<Super>p", "Print"}));

    // The take leaves a record that agrees with the binding, so settling reports true and keeps
    // it. The write of 1 then restores the list and removes the record, after which there is
    // nothing left to settle.
    EXPECT_TRUE(writePrintScreenKey(0u));
    EXPECT_TRUE(QFile::exists(record));
    EXPECT_TRUE(settlePrintScreenKey()) << "taken and not given back";
    EXPECT_TRUE(writePrintScreenKey(1u));
    EXPECT_EQ(binding(), (std::vector<std::string>{"<Super>p", "Print"}));
    EXPECT_FALSE(QFile::exists(record));
    EXPECT_FALSE(settlePrintScreenKey());
}

// GLib keeps the schema source it found first for the rest of a process, so
// the case runs in a process of its own that finds no schemas from the start.
TEST(DesktopWithoutPrintKey, HasNothingToTakeAndSaysSoOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir noSchemas;
    // The threadsafe style starts the test program anew for this statement, so the variables are
    // set before GLib looks for schemas. The message handler has no captures, as a plain function
    // pointer requires, and so collects into a static list. The child exits with 0 only if both
    // reads give 0, the write succeeds and the notice was logged exactly once.
    EXPECT_EXIT(
        {
            ::unsetenv("QX_PLATFORM_ROOT");
            ::setenv("GSETTINGS_BACKEND", "memory", 1);
            ::setenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(noSchemas.path()).constData(), 1);
            ::setenv("XDG_DATA_DIRS", QFile::encodeName(noSchemas.path()).constData(), 1);
            static QStringList lines;
            const QtMessageHandler previous = qInstallMessageHandler(
                [](QtMsgType, const QMessageLogContext&, const QString& text) { lines.push_back(text); });
            const bool nothingToTake = readPrintScreenKey() == 0u && readPrintScreenKey() == 0u;
            const bool written = writePrintScreenKey(0u);
            qInstallMessageHandler(previous);
            const qsizetype said = lines.filter(QStringLiteral("PrtScn: the desktop has no Print key binding")).size();
            std::fprintf(stderr, "nothing to take %d, written %d, said %d times:\n%s\n", nothingToTake, written,
                int(said), qPrintable(lines.join(QLatin1Char('\n'))));
            std::exit(nothingToTake && written && said == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PrintScreenValue, TextsRoundTrip)
{
    EXPECT_EQ(printScreenValueText(std::nullopt), QStringLiteral("absent"));
    EXPECT_EQ(printScreenValueText(1u), QStringLiteral("1"));
    // Two optionals are nested: the outer one says whether the text could be parsed, the inner one
    // whether it names a number. "absent" fills the outer and leaves the inner empty.
    const auto absent = parsePrintScreenValue(QStringLiteral("absent"));
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);
    // 4294967295 is the largest 32-bit number; one more is among the refused texts below.
    for (const char* number : {"0", "1", "4294967295"}) {
        const auto parsed = parsePrintScreenValue(QString::fromLatin1(number));
        ASSERT_TRUE(parsed && *parsed) << number;
        EXPECT_EQ(printScreenValueText(*parsed), QString::fromLatin1(number));
    }
    // Parsing is strict: case counts, and signs, spaces and numbers past 32 bits are refused
    // rather than trimmed or wrapped.
    for (const char* bad : {"abc", "-1", "", "Absent", "4294967296", " 1", "+1"})
        EXPECT_FALSE(parsePrintScreenValue(QString::fromLatin1(bad))) << bad;
}
