// The desktop's look followed while a window shows it: the registry stand-in of
// the tests, and GNOME's settings without it.
#include "quick_fixture.h"

#include "capture/uikit/system_theme.h"
#include "qx/platform/desktop_settings.h"
#include "qx/platform/registry.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

constexpr char personalize[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// A registry of the test's own, so that windows of other tests keep their look.
struct OwnRegistry {
    QTemporaryDir root;
    // Read before the constructor's body replaces the variable, since members are initialised
    // first; the destructor puts this value back.
    QByteArray before = qgetenv("QX_PLATFORM_ROOT");
    OwnRegistry() { qputenv("QX_PLATFORM_ROOT", root.path().toLocal8Bit()); }
    // The variable is put back before the refresh, so that the look is no longer taken from this
    // test's folder, which goes away once the body has run.
    ~OwnRegistry()
    {
        qputenv("QX_PLATFORM_ROOT", before);
        qx::SystemTheme::refreshDesktopLook();
    }
    // Writes a number under the current user's hive. The assertion returns from this helper only,
    // so a failed write marks the test failed but the test's later lines still run.
    static void set(const char* name, std::uint64_t number, const char* key = personalize)
    {
        qx::platform::RegistryValue value;
        value.kind = qx::platform::RegistryKind::Dword;
        value.number = number;
        ASSERT_EQ(qx::platform::writeRegistryValue(qx::platform::RegistryHive::CurrentUser, key, name, value),
            qx::platform::error::success);
    }
};

} // namespace

TEST(DesktopLook, AWindowFollowsDarkModeAndTransparencyAsTheyChange)
{
    // Made before the fixture and so destroyed after it: the window is gone when the variable and
    // the look are restored.
    OwnRegistry registry;
    OwnRegistry::set("AppsUseLightTheme", 1);
    OwnRegistry::set("EnableTransparency", 1);
    qx::SystemTheme::refreshDesktopLook();
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    color: SystemTheme.dark ? "black" : "white"
    Rectangle { objectName: "materials"; width: 20; height: 20; color: SystemTheme.materials ? "red" : "blue" }
}
)",
        QSize(120, 80)));
    // Each call grabs the window afresh, so the waits below poll what is really drawn. In the 120
    // by 80 view (60, 40) shows only the outer rectangle, while (5, 5) lies in the 20 by 20 box.
    const auto pixel = [&](QPoint at) { return fixture.view().grabWindow().pixelColor(at); };
    ASSERT_EQ(pixel({60, 40}), QColor(Qt::white));
    ASSERT_EQ(pixel({5, 5}), QColor(Qt::red));

    // From here on the test does not call `refreshDesktopLook`: each write has to reach the window
    // on its own within ten seconds.
    OwnRegistry::set("AppsUseLightTheme", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixel({60, 40}) == QColor(Qt::black); }, 10000));
    OwnRegistry::set("EnableTransparency", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixel({5, 5}) == QColor(Qt::blue); }, 10000));
    OwnRegistry::set("AppsUseLightTheme", 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixel({60, 40}) == QColor(Qt::white); }, 10000));
}

TEST(DesktopLook, AWindowFollowsValuesWrittenForTheFirstTime)
{
    OwnRegistry registry; // no keys yet, not even the hive
    qx::SystemTheme::refreshDesktopLook();
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    color: SystemTheme.dark ? "black" : "white"
    Rectangle { width: 20; height: 20; color: SystemTheme.accent }
}
)",
        QSize(80, 60)));
    const auto pixel = [&](QPoint at) { return fixture.view().grabWindow().pixelColor(at); };
    // With no value stored the window has to start light, which makes the first write below a
    // visible change.
    ASSERT_EQ(pixel({40, 30}), QColor(Qt::white));
    OwnRegistry::set("AppsUseLightTheme", 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixel({40, 30}) == QColor(Qt::black); }, 10000));
    // Another key of the same hive, made later: stored as 0xAABBGGRR.
    OwnRegistry::set("AccentColor", 0xFF00A000u, "Software\\Microsoft\\Windows\\DWM");
    // 0xFF00A000 splits into alpha FF, blue 00, green A0 and red 00, hence this green.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pixel({5, 5}) == QColor(0, 0xA0, 0); }, 10000));
}

// Without the stand-in: GNOME's settings, here in this process's memory (GSETTINGS_BACKEND=memory).
TEST(DesktopLook, AWindowFollowsGnomesSchemeAndAnimations)
{
    const QByteArray standIn = qgetenv("QX_PLATFORM_ROOT");
    qunsetenv("QX_PLATFORM_ROOT");
    // Both settings get known starting values, so that the writes further down are real changes; a
    // return of 0 means success.
    ASSERT_EQ(qx::platform::writeDesktopString(qx::platform::DesktopSetting::ColorScheme, "default"), 0u);
    ASSERT_EQ(qx::platform::writeDesktopBool(qx::platform::DesktopSetting::EnableAnimations, true), 0u);
    qx::SystemTheme::refreshDesktopLook();
    {
        QuickFixture fixture;
        ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    color: SystemTheme.dark ? "black" : "white"
    Rectangle { width: 20; height: 20; color: SystemTheme.animations ? "red" : "blue" }
}
)",
            QSize(80, 60)));
        const auto pixel = [&](QPoint at) { return fixture.view().grabWindow().pixelColor(at); };
        ASSERT_EQ(pixel({40, 30}), QColor(Qt::white));
        ASSERT_EQ(pixel({5, 5}), QColor(Qt::red));
        ASSERT_EQ(qx::platform::writeDesktopString(qx::platform::DesktopSetting::ColorScheme, "prefer-dark"), 0u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pixel({40, 30}) == QColor(Qt::black); }, 10000));
        ASSERT_EQ(qx::platform::writeDesktopBool(qx::platform::DesktopSetting::EnableAnimations, false), 0u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pixel({5, 5}) == QColor(Qt::blue); }, 10000));
    }
    qputenv("QX_PLATFORM_ROOT", standIn);
    qx::SystemTheme::refreshDesktopLook();
}
