#include "capture/pins/print_screen_key.h"

#include "qx/platform/registry.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qx::capture;
namespace pf = qx::platform;

namespace {

class PrintScreenKey : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("QX_PLATFORM_ROOT", QFile::encodeName(root_.path()).constData(), 1); }
    void TearDown() override { ::unsetenv("QX_PLATFORM_ROOT"); }
    QTemporaryDir root_;
};

} // namespace

TEST_F(PrintScreenKey, ReadsWritesAndRemovesTheValue)
{
    EXPECT_FALSE(readPrintScreenKey());
    EXPECT_TRUE(writePrintScreenKey(std::nullopt));
    EXPECT_TRUE(writePrintScreenKey(0u));
    EXPECT_EQ(readPrintScreenKey(), 0u);
    EXPECT_TRUE(writePrintScreenKey(1u));
    EXPECT_EQ(readPrintScreenKey(), 1u);
    EXPECT_TRUE(writePrintScreenKey(std::nullopt));
    EXPECT_FALSE(readPrintScreenKey());

    EXPECT_TRUE(writePrintScreenKey(7u, QStringLiteral("Software\\Elsewhere")));
    EXPECT_EQ(readPrintScreenKey(QStringLiteral("Software\\Elsewhere")), 7u);
    EXPECT_FALSE(readPrintScreenKey());
}

TEST_F(PrintScreenKey, OnlyADwordCounts)
{
    ASSERT_EQ(pf::writeRegistryValue(pf::RegistryHive::CurrentUser, printScreenKeyboardKey, printScreenValueName,
                  pf::RegistryValue::text("1")),
        pf::error::success);
    EXPECT_FALSE(readPrintScreenKey());
}

TEST(PrintScreenValue, TextsRoundTrip)
{
    EXPECT_EQ(printScreenValueText(std::nullopt), QStringLiteral("absent"));
    EXPECT_EQ(printScreenValueText(1u), QStringLiteral("1"));
    const auto absent = parsePrintScreenValue(QStringLiteral("absent"));
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);
    for (const char* number : {"0", "1", "4294967295"}) {
        const auto parsed = parsePrintScreenValue(QString::fromLatin1(number));
        ASSERT_TRUE(parsed && *parsed) << number;
        EXPECT_EQ(printScreenValueText(*parsed), QString::fromLatin1(number));
    }
    for (const char* bad : {"abc", "-1", "", "Absent", "4294967296", " 1", "+1"})
        EXPECT_FALSE(parsePrintScreenValue(QString::fromLatin1(bad))) << bad;
}
