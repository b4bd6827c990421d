/*
 * Runs the capture settings window for real: it is opened through SettingsWindow, driven by
 * synthetic pointer and key input or by QML properties and signals, and checked against
 * CaptureSettings and the window itself. The fixture gives each test its own settings and state
 * files in a temporary folder. Items are found by object name in the visual tree, and because
 * tabs, sizes and files follow later, most checks wait for a condition instead of reading once.
 * The last test needs only an engine and checks that QML cannot create the settings model.
 */
#include "capture/settings/capture_settings.h"
#include "capture/uikit/quillet_module.h"
#include "capture/uikit/settings_window.h"
#include "qx/platform/synthetic_input.h"
#include "tests/capture/uikit/window/find_item.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using qx::captureplugin::CaptureSettings;
using qx::captureplugin::SettingsWindow;
namespace platform = qx::platform;

namespace {

constexpr std::uint32_t keysymS = 0x73;
constexpr std::uint32_t keysymF5 = 0xffc2;
constexpr std::uint32_t keysymEscape = 0xff1b;

// Members are destroyed in reverse order, and that order matters: the opener goes before the
// settings and the engine it was given by reference, and the folder with both ini files goes last.
class SettingsWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // folder.
        ASSERT_TRUE(folder.isValid());
        qx::uikit::prepareEngine(engine);
        settings = std::make_unique<CaptureSettings>(folder.filePath(QStringLiteral("capture.ini")));
        opener = std::make_unique<SettingsWindow>(engine, *settings, folder.filePath(QStringLiteral("state.ini")));
    }

    // Null when no window was made and also when it did not get onto the screen in time, so one
    // ASSERT_NE covers both.
    QQuickWindow* openAndWait()
    {
        QQuickWindow* window = opener->show();
        return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
    }

    // Hidden items are found too. Null means that no item of that name exists at the moment, which
    // is usual for tabs that have not been made yet.
    static QQuickItem* item(QQuickWindow* window, const char* name)
    {
        return findBelow(window->contentItem(), QString::fromLatin1(name));
    }

    // Shows the group of the page and waits until the named item is on screen.
    QQuickItem* shownItem(QQuickWindow* window, int group, const char* name)
    {
        // The page itself must exist already; only the items inside its groups may come later.
        item(window, "captureOptions")->setProperty("currentGroup", group);
        QQuickItem* found = nullptr;
        // The name is looked up anew at each try, since the tab that holds it may only be made
        // while this waits.
        return QTest::qWaitFor([&] { return (found = item(window, name)) && found->isVisible(); }, 5000) ? found
                                                                                                         : nullptr;
    }

    // Synthetic input works in screen coordinates, so the item's centre goes from item to scene
    // and from there to the desktop.
    static platform::ScreenPoint screenCentre(QQuickItem* item)
    {
        const QPoint at
            = item->window()->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2))).toPoint();
        return {at.x(), at.y()};
    }

    // The pictures are for people to look at; no check here compares them with anything.
    void savePicture(QQuickWindow* window, const char* name)
    {
        const QString folderPath
            = qEnvironmentVariable("QUILLET_BIN_DIR") + QStringLiteral("/../tests/review/settings");
        QDir().mkpath(folderPath);
        window->grabWindow().save(QDir(folderPath).filePath(QString::fromLatin1(name)));
    }

    QTemporaryDir folder;
    QQmlEngine engine;
    std::unique_ptr<CaptureSettings> settings;
    std::unique_ptr<SettingsWindow> opener;
};

} // namespace

TEST_F(SettingsWindowTest, OneWindowOfItsSizeIsMadeAndRaisedAgainAndACloseOnlyHidesIt)
{
    QQuickWindow* window = openAndWait();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(720, 640));
    EXPECT_EQ(window->title(), QStringLiteral("截图设置"));
    // The settings hold a pointer to the open window as well.
    EXPECT_EQ(settings->settingsWindow, window);
    savePicture(window, "window.png");

    window->lower();
    // The same pointer shows that show() brings the existing window back instead of making a
    // second one, both when it was only lowered and after it was closed.
    EXPECT_EQ(opener->show(), window);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(opener->show(), window);
    EXPECT_TRUE(window->isVisible());
    // Counts the visible Quick windows of the whole application, so a second settings window left
    // open would be noticed.
    int shown = 0;
    for (QWindow* top : QGuiApplication::topLevelWindows())
        shown += top->isVisible() && qobject_cast<QQuickWindow*>(top) ? 1 : 0;
    EXPECT_EQ(shown, 1);
}

// Dragged by its right or bottom edge far past its minimum on a desktop
// without a window manager, the window stops at the size its tabs and rows need.
TEST_F(SettingsWindowTest, DraggingAnEdgeStopsAtTheWindowsMinimumSize)
{
    QQuickWindow* window = openAndWait();
    ASSERT_NE(window, nullptr);
    const QRect start = window->geometry();
    const QPoint right(start.right() - 2, start.center().y());
    // The grab is 2 pixels inside the right edge. A window that followed the pointer for all 500
    // pixels would end at right.x() + 2 - 500, which is the right.x() - 498 in the wait below.
    ASSERT_EQ(platform::drag({right.x(), right.y()}, {right.x() - 500, right.y()}), 0u);
    // Done once it stopped at its minimum or followed the pointer all the way.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->width() == window->minimumWidth() || window->geometry().right() <= right.x() - 498; },
        5000));
    // The wait also ends for a window that followed all the way, so this line is what proves the
    // stop at the minimum.
    EXPECT_EQ(window->width(), window->minimumWidth());
    // The left edge must stay put: a resize from the right may not move the window.
    EXPECT_EQ(window->x(), start.x());
    // The middle is taken from the narrowed window, so the grab lies on its present bottom edge.
    const QPoint bottom(window->geometry().center().x(), start.bottom() - 2);
    ASSERT_EQ(platform::drag({bottom.x(), bottom.y()}, {bottom.x(), bottom.y() - 500}), 0u);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->height() == window->minimumHeight() || window->geometry().bottom() <= bottom.y() - 498; },
        5000));
    EXPECT_EQ(window->height(), window->minimumHeight());
    EXPECT_EQ(window->y(), start.y());
}

TEST_F(SettingsWindowTest, ASizeTheUserGivesIsRememberedInTheStateFile)
{
    QQuickWindow* window = openAndWait();
    ASSERT_NE(window, nullptr);
    // A window manager resizes while the user holds the button on its border.
    ASSERT_EQ(platform::movePointer({4, 4}), 0u);
    // The button is held down across the resize and let go afterwards; this is how the test makes
    // the new size count as the user's own.
    ASSERT_EQ(platform::pressButton(platform::PointerButton::Left, true), 0u);
    window->resize(800, 700);
    // Lets the resize events run while the button is still down.
    QTest::qWait(0);
    ASSERT_EQ(platform::pressButton(platform::PointerButton::Left, false), 0u);
    QFile state(folder.filePath(QStringLiteral("state.ini")));
    // The file is written some time later and may not exist yet, so it is opened and read afresh
    // at each try until both numbers are in it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            if (!state.open(QIODevice::ReadOnly))
                return false;
            const QByteArray text = state.readAll();
            state.close();
            return text.contains("Width=800") && text.contains("Height=700");
        },
        5000));
}

TEST_F(SettingsWindowTest, AKeyBoxTakesKeysWhileTheHotkeysAreLetGoAndEscLeavesTheBoxNotTheWindow)
{
    QQuickWindow* window = openAndWait();
    ASSERT_NE(window, nullptr);
    // Key presses go to the active window, so the test cannot go on before this one is active.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QQuickItem* box = shownItem(window, 1, "captureKeySave");
    ASSERT_NE(box, nullptr);
    // The signal comes both when recording starts and when it ends, hence at least two by the time
    // Esc has been pressed.
    QSignalSpy letGo(settings.get(), &CaptureSettings::recordingHotkeyChanged);

    ASSERT_EQ(platform::click(screenCentre(box)), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->property("recording").toBool(); }, 5000));
    EXPECT_TRUE(settings->recordingHotkey());

    // S alone is one of the capture's own keys: refused, and the box goes on recording.
    const QKeyCombination before = settings->options.keys[int(qx::capture::KeyAction::Save)];
    ASSERT_EQ(platform::tapKeysym(keysymS), 0u);
    // The error belongs to the row around the box, not to the box. The row is recognised as the
    // nearest ancestor that has a keyId property, however deep the box is nested.
    QQuickItem* row = box->parentItem();
    while (row && row->metaObject()->indexOfProperty("keyId") < 0)
        row = row->parentItem();
    ASSERT_NE(row, nullptr);
    // Waiting for the error shows that the key press has arrived; only then does an unchanged key
    // mean that it was refused.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row->property("error").toString().isEmpty(); }, 5000));
    EXPECT_TRUE(box->property("recording").toBool());
    EXPECT_EQ(settings->options.keys[int(qx::capture::KeyAction::Save)], before);
    savePicture(window, "key-refused.png");

    // Esc ends the recording and leaves the key and the window as they were.
    ASSERT_EQ(platform::tapKeysym(keysymEscape), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->property("recording").toBool(); }, 5000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(settings->recordingHotkey());
    EXPECT_EQ(settings->options.keys[int(qx::capture::KeyAction::Save)], before);
    EXPECT_GE(letGo.count(), 2);

    // A key the capture allows is stored and ends the recording.
    ASSERT_EQ(platform::click(screenCentre(box)), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->property("recording").toBool(); }, 5000));
    ASSERT_EQ(platform::tapKeysym(keysymF5), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->property("recording").toBool(); }, 5000));
    // The model gets the key combination, while the box shows it as text.
    EXPECT_EQ(settings->options.keys[int(qx::capture::KeyAction::Save)], QKeyCombination(Qt::Key_F5));
    EXPECT_EQ(box->property("hotkey").toString(), QStringLiteral("F5"));

    // With the focus on the window itself, Esc closes it.
    QMetaObject::invokeMethod(window, "clearFocus");
    ASSERT_EQ(platform::tapKeysym(keysymEscape), 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 5000));
}

TEST_F(SettingsWindowTest, PinGroupNamesAndOwnWordsShowWhatTheModelKept)
{
    QQuickWindow* window = openAndWait();
    ASSERT_NE(window, nullptr);
    QQuickItem* input = shownItem(window, 4, "capturePinGroupInput");
    QQuickItem* add = item(window, "capturePinGroupAddButton");
    ASSERT_TRUE(input && add);
    // The reason for a refusal is kept on the nearest ancestor that has a groupError property.
    QQuickItem* row = input->parentItem();
    while (row && row->metaObject()->indexOfProperty("groupError") < 0)
        row = row->parentItem();
    ASSERT_NE(row, nullptr);

    // An empty name cannot be added by the button; Enter says why.
    EXPECT_FALSE(add->isEnabled());
    // Emits the field's signal directly, as Enter would, so this works without keyboard focus.
    QMetaObject::invokeMethod(input, "accepted");
    EXPECT_EQ(row->property("groupError").toString(), QStringLiteral("请输入分组名称"));
    // One group is there from the start, and the refused empty name must not add to it.
    EXPECT_EQ(settings->capturePinGroups().size(), 1);

    input->setProperty("text", QStringLiteral("工作"));
    EXPECT_TRUE(row->property("groupError").toString().isEmpty()) << "typing clears the reason";
    EXPECT_TRUE(add->isEnabled());
    QMetaObject::invokeMethod(add, "clicked");
    EXPECT_EQ(settings->capturePinGroups().size(), 2);
    // The field is emptied after a successful add, ready for the next name.
    EXPECT_TRUE(input->property("text").toString().isEmpty());
    savePicture(window, "pin-groups.png");

    // The remove mark takes away the group and chooses nothing.
    const QString active = settings->options.activePinGroup;
    QQuickItem* mark = nullptr;
    // Looks for a mark that is shown: findBelow would stop at the first one of that name even if
    // it is hidden.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (mark = findShown(window->contentItem(), QStringLiteral("capturePinGroupRemove"))); }, 5000));
    QQuickItem* flick = item(window, "captureSettingsFlick");
    // Scrolls so that the mark comes to lie 200 below the top of the view. A mark at 900 in the
    // content gives a contentY of 700, for example. Without this the click could fall outside the
    // visible part of the page.
    flick->setProperty(
        "contentY", mark->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF()).y() - 200);
    // This click takes window coordinates, not screen ones, and they are worked out after the
    // scroll because the scroll moves the mark.
    QTest::mouseClick(
        window, Qt::LeftButton, {}, mark->mapToScene(QPointF(mark->width() / 2, mark->height() / 2)).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return settings->capturePinGroups().size() == 1; }, 5000));
    // A click on the mark must not also count as choosing the group it stands on.
    EXPECT_EQ(settings->options.activePinGroup, active);

    QQuickItem* words = shownItem(window, 5, "captureSmartWords");
    ASSERT_NE(words, nullptr);
    // The full-width comma and the enumeration comma both separate words, and "ALPHA" is dropped
    // as a repeat of "Alpha" because case is ignored. The field then shows the stored form,
    // "Alpha,beta".
    words->setProperty("text", QStringLiteral("Alpha，beta、ALPHA"));
    QMetaObject::invokeMethod(words, "accepted");
    EXPECT_EQ(settings->captureSmartWords(), QStringLiteral("Alpha,beta"));
    EXPECT_EQ(words->property("text").toString(), QStringLiteral("Alpha,beta"));
}

TEST_F(SettingsWindowTest, OnlyTheCurrentTabIsMadeAtOnceAndTheOthersFollow)
{
    QQuickWindow* window = openAndWait();
    ASSERT_NE(window, nullptr);
    QQuickItem* options = item(window, "captureOptions");
    ASSERT_NE(options, nullptr);
    // One flag for each tab, read afresh at every call because the list changes as tabs are made.
    const auto made = [&] { return options->property("made").toList(); };
    // Tab 0 is ready without waiting; the others may take until allMade turns true.
    EXPECT_TRUE(made().value(0).toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return options->property("allMade").toBool(); }, 5000));
    // With the window still showing, unloading must not leave an empty page: exactly one tab
    // counts as made right afterwards.
    QMetaObject::invokeMethod(window, "unloadTabs");
    EXPECT_EQ(made().count(true), 1) << "the shown tab is made again at once";
}

// Unloaded while hidden, the page goes whole; the next show makes it again in
// the same window, on the tab it showed, as wide as its tabs need.
TEST_F(SettingsWindowTest, HiddenThePageGoesAndTheNextShowMakesItAgainInTheSameWindow)
{
    QQuickWindow* window = openAndWait();
    ASSERT_NE(window, nullptr);
    // Moves to group 4 and away from the first tab, so that the return to it can be checked after
    // the page was made again.
    ASSERT_NE(shownItem(window, 4, "capturePinGroupInput"), nullptr);
    const int minimumWidth = window->minimumWidth();
    // The page lives on an engine of its own, which goes with it.
    const QPointer<QQmlEngine> pageEngine = qmlEngine(item(window, "captureOptions"));
    ASSERT_FALSE(pageEngine.isNull());
    EXPECT_NE(pageEngine.data(), &engine);
    // Closed first, since unloading a visible window makes its shown tab again at once and the
    // page would not go.
    window->close();
    ASSERT_FALSE(window->isVisible());
    QMetaObject::invokeMethod(window, "unloadTabs");
    EXPECT_TRUE(QTest::qWaitFor([&] { return item(window, "captureOptions") == nullptr; }, 5000)) << "the page stayed";
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageEngine.isNull(); }, 5000)) << "the page's engine stayed";
    // The page that the width was worked out from is gone, but the limit has to stay on the
    // window.
    EXPECT_EQ(window->minimumWidth(), minimumWidth);

    EXPECT_EQ(openAndWait(), window);
    QQuickItem* options = item(window, "captureOptions");
    ASSERT_NE(options, nullptr);
    // The tab number outlives the page, which starts on it again.
    EXPECT_EQ(options->property("currentGroup").toInt(), 4);
    EXPECT_NE(shownItem(window, 4, "capturePinGroupInput"), nullptr);
    EXPECT_EQ(window->minimumWidth(), minimumWidth);
}

namespace {

// The outermost items of a shown page that reach past the right edge of `view`,
// and lines of text wider than the room they were given.
QStringList overflowing(QQuickItem* view, QQuickItem* item)
{
    // Walks the visible tree from the item down. Hidden or fully transparent items are left out
    // together with everything below them, as nobody sees them.
    QStringList found;
    if (!item->isVisible() || item->opacity() <= 0)
        return found;
    // Measured in the view's coordinates, so offsets of all the parents in between are included.
    const QRectF bounds = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
    const QString text = item->property("text").toString();
    const bool cutText = item->inherits("QQuickText") && item->property("wrapMode").toInt() == 0
        && item->property("elide").toInt() == 0 && item->implicitWidth() > item->width() + 0.5;
    // Reporting an item ends the walk there, so its children are not listed a second time. Half a
    // pixel is allowed for rounding: in a view 600 wide, a right edge at 600.4 passes and one at
    // 601 does not. Items of no width are not reported themselves, but their children are still
    // looked at.
    if (item->width() > 0 && (bounds.right() > view->width() + 0.5 || cutText))
        return {QStringLiteral("%1 \"%2\" at %3..%4 (%5 wide)")
                    .arg(QString::fromLatin1(item->metaObject()->className()), text)
                    .arg(bounds.left())
                    .arg(bounds.right())
                    .arg(item->implicitWidth())};
    // A clipping item cuts its children off at its own edge, so they cannot show past the view
    // when it does not.
    if (!item->clip())
        for (QQuickItem* child : item->childItems())
            found << overflowing(view, child);
    return found;
}

} // namespace

// A change of language while the window shows reaches the page's texts.
TEST_F(SettingsWindowTest, TheShownPageFollowsAChangeOfLanguage)
{
    QQuickWindow* window = openAndWait();
    ASSERT_NE(window, nullptr);
    QQuickItem* options = item(window, "captureOptions");
    ASSERT_NE(options, nullptr);
    // Read before the translator is installed, to compare with later.
    const QStringList chinese = options->property("groups").toStringList();
    ASSERT_FALSE(chinese.isEmpty());
    QTranslator russian;
    ASSERT_TRUE(russian.load(QStringLiteral(":/i18n/capture_ru.qm")));
    QCoreApplication::installTranslator(&russian);
    // Declared after the translator and so run before it is destroyed, also when an ASSERT leaves
    // the test early. Later tests then get the Chinese texts they expect.
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&russian); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return options->property("groups").toStringList() != chinese; }, 5000))
        << chinese.join(u' ').toStdString();
}

// The Russian tab names need more than the window's first width: the window
// is as wide as its tabs, and at its narrowest every tab and row fits.
TEST_F(SettingsWindowTest, InRussianTheWindowIsAsWideAsItsTabsAndEveryRowFits)
{
    QTranslator russian;
    ASSERT_TRUE(russian.load(QStringLiteral(":/i18n/capture_ru.qm")));
    // Installed before the window is made, so its first width is already worked out from the
    // Russian names.
    QCoreApplication::installTranslator(&russian);
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&russian); });
    QQuickWindow* window = openAndWait();
    ASSERT_NE(window, nullptr);
    QQuickItem* options = item(window, "captureOptions");
    QQuickItem* flick = item(window, "captureSettingsFlick");
    QQuickItem* strip = item(window, "captureGroupTabs");
    ASSERT_TRUE(options && flick && strip);
    const QStringList tabs = options->property("groups").toStringList();
    // Makes sure that the translation is really in use; otherwise the widths below would be
    // checked with the short Chinese names.
    ASSERT_EQ(tabs.value(1), QStringLiteral("Клавиши"));
    // The tabs' width rounded up, plus 24 on either side, but never below 560. Tabs of 600.3 need
    // 601 + 48 = 649, while tabs of 500 would give 548 and so get 560.
    const int needed = std::max(560, int(std::ceil(strip->implicitWidth())) + 48);
    EXPECT_EQ(window->minimumWidth(), needed) << qPrintable(tabs.join(QStringLiteral(" | ")));
    EXPECT_GE(window->width(), needed);
    // The rows are checked at the narrowest width allowed, where they have the least room.
    window->resize(window->minimumWidth(), window->height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == window->minimumWidth(); }, 5000));
    EXPECT_LE(strip->mapToScene(QPointF(strip->implicitWidth(), 0)).x(), window->width() - 24 + 0.5)
        << "the last tab reaches into the window's right margin";
    for (int group = 0; group < int(tabs.size()); ++group) {
        options->setProperty("currentGroup", group);
        // The page has to be made before it is measured; an unmade tab has no items that could
        // reach too far.
        ASSERT_TRUE(QTest::qWaitFor([&] { return options->property("made").toList().value(group).toBool(); }, 5000));
        savePicture(window, qPrintable(QStringLiteral("window-ru-%1.png").arg(group)));
        const QStringList cut = overflowing(flick, flick->property("contentItem").value<QQuickItem*>());
        EXPECT_TRUE(cut.isEmpty()) << qPrintable(tabs[group]) << ":\n  "
                                   << qPrintable(cut.join(QStringLiteral("\n  ")));
    }
}

// The model can only come from C++: the type is known to QML by name, but creating it there is
// refused with a reason.
TEST(SettingsModelType, QmlCannotMakeTheModelItself)
{
    QQmlEngine engine;
    qx::uikit::prepareEngine(engine);
    QQmlComponent component(&engine);
    // Compiled from text, so the error comes from the component itself and no object has to be
    // created.
    component.setData("import Quillet\nCaptureSettings {}\n", QUrl(QStringLiteral("qrc:/made-in-qml.qml")));
    EXPECT_TRUE(component.isError());
    // The reason is checked too, since an unknown type or a failed import would also be an error.
    EXPECT_TRUE(component.errorString().contains(QStringLiteral("Made by the plugin")))
        << component.errorString().toStdString();
}
