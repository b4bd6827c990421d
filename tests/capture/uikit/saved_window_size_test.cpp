#include "quick_fixture.h"

#include "capture/settings/ini_store.h"
#include "capture/settings/ini_writer.h"
#include "capture/uikit/saved_window_size.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using qx::SavedWindowSize;

namespace {

struct Sizing {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("state.ini"));
    QuickFixture fixture;

    // The last write of the file ends before its folder goes.
    ~Sizing() { qx::ini::waitForFile(path, 10000); }

    bool load() { return fixture.load("import QtQuick\nRectangle { color: \"white\" }\n", QSize(400, 300)); }
    QRect available() const { return fixture.root()->window()->screen()->availableGeometry(); }
    QSettings file()
    {
        qx::ini::waitForFile(path, 10000);
        return QSettings(path, QSettings::IniFormat);
    }
};

} // namespace

TEST(SavedWindowSize, FitKeepsAMarginUnlessTheMinimumForbidsIt)
{
    EXPECT_EQ(SavedWindowSize::fit({400, 300}, {0, 0}, {1920, 1040}), QSize(400, 300));
    EXPECT_EQ(SavedWindowSize::fit({3000, 2000}, {0, 0}, {1920, 1040}), QSize(1880, 1000));
    EXPECT_EQ(SavedWindowSize::fit({3000, 2000}, {1900, 500}, {1920, 1040}), QSize(1900, 1000));
    EXPECT_EQ(SavedWindowSize::fit({300, 200}, {5000, 5000}, {1920, 1040}), QSize(1920, 1040));
}

TEST(SavedWindowSize, FirstPlacingCentresTheQmlSize)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    SavedWindowSize saved(s.path, QStringLiteral("SettingsWindow"));
    saved.attach(&s.fixture.view());
    saved.place(s.fixture.view().screen(), true);
    EXPECT_EQ(s.fixture.view().size(), QSize(400, 300));
    const QPoint expected = s.available().center() - QPoint(200, 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.fixture.view().position() == expected; }, 5000));
}

TEST(SavedWindowSize, WritesResizesAndRestoresThem)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    {
        SavedWindowSize saved(s.path, QStringLiteral("SettingsWindow"));
        saved.attach(&s.fixture.view());
        s.fixture.view().resize(520, 300); // only the width
        EXPECT_TRUE(QTest::qWaitFor([&] { return saved.currentSize() == QSize(520, 300); }, 5000));
        QSettings file = s.file();
        EXPECT_EQ(file.value(QStringLiteral("SettingsWindow/Width")).toInt(), 520);
        EXPECT_EQ(file.value(QStringLiteral("SettingsWindow/Height")).toInt(), 300);
    }
    SavedWindowSize again(s.path, QStringLiteral("SettingsWindow"));
    EXPECT_EQ(again.savedSize(), QSize(520, 300));
}

TEST(SavedWindowSize, OutOfRangeOrHalfSavedSizesAreIgnored)
{
    struct Case {
        QVariant width, height;
        QSize saved;
    };
    const Case cases[] = {
        {99, 700, QSize()},
        {700, 20001, QSize()},
        {QStringLiteral("wide"), 500, QSize()},
        {QVariant(), 500, QSize()},
        {100, 20000, QSize(100, 20000)},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("state.ini"));
        qx::ini::Store& store = qx::ini::store(path);
        if (c.width.isValid())
            store.setValue(QStringLiteral("W/Width"), c.width);
        store.setValue(QStringLiteral("W/Height"), c.height);
        SavedWindowSize saved(path, QStringLiteral("W"));
        EXPECT_EQ(saved.savedSize(), c.saved);
        qx::ini::waitForFile(path, 10000);
    }
}

TEST(SavedWindowSize, TooLargeOpensInsideTheScreen)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    qx::ini::store(s.path).setValue(QStringLiteral("Big/Width"), 19000);
    qx::ini::store(s.path).setValue(QStringLiteral("Big/Height"), 15000);
    SavedWindowSize saved(s.path, QStringLiteral("Big"));
    saved.attach(&s.fixture.view());
    saved.place(nullptr, false);
    const QSize expected = s.available().size() - QSize(40, 40);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.fixture.view().size() == expected; }, 5000));
}

TEST(SavedWindowSize, EdgeDoubleClickRestoresTheDefaultSize)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    SavedWindowSize saved(s.path, QStringLiteral("SettingsWindow"));
    saved.attach(&s.fixture.view());
    s.fixture.view().resize(600, 450);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.currentSize() == QSize(600, 450); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.fixture.view().width() == 600; }, 5000));
    QTest::mouseDClick(&s.fixture.view(), Qt::LeftButton, {}, QPoint(599, 200));
    EXPECT_EQ(saved.currentSize(), QSize(400, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.fixture.view().size() == QSize(400, 300); }, 5000));
    QSettings file = s.file();
    EXPECT_FALSE(file.contains(QStringLiteral("SettingsWindow/Width")));
    EXPECT_FALSE(file.contains(QStringLiteral("SettingsWindow/Height")));
}

TEST(SavedWindowSize, TheSwitchOffForgetsEverything)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    qx::ini::Store& store = qx::ini::store(s.path);
    store.setValue(QStringLiteral("SettingsWindow/Width"), 700);
    store.setValue(QStringLiteral("SettingsWindow/Height"), 500);
    store.setValue(QStringLiteral("SettingsWindow/Maximized"), true);
    {
        SavedWindowSize saved(s.path, QStringLiteral("SettingsWindow"));
        EXPECT_TRUE(saved.maximized());
        SavedWindowSize::setEnabled(false);
        EXPECT_FALSE(store.contains(QStringLiteral("SettingsWindow/Width")));
        EXPECT_FALSE(store.contains(QStringLiteral("SettingsWindow/Maximized")));
        EXPECT_FALSE(saved.maximized());
    }
    SavedWindowSize next(s.path, QStringLiteral("SettingsWindow"));
    EXPECT_FALSE(next.savedSize().isValid());
    next.attach(&s.fixture.view());
    s.fixture.view().resize(640, 480);
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.currentSize() == QSize(640, 480); }, 5000));
    EXPECT_FALSE(store.contains(QStringLiteral("SettingsWindow/Width")));
    SavedWindowSize::setEnabled(true);
    EXPECT_EQ(store.value(QStringLiteral("SettingsWindow/Width")).toInt(), 640);
}
