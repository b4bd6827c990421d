// The Null back end beside a live X server of the test's own: DISPLAY names
// the server, QX_PLATFORM_BACKEND=null chooses the Null back end and Qt runs
// offscreen. The display areas must leave the server alone, although it
// holds a window, the active window and a keyboard grab they would report.
#include "qx/platform/backend.h"
#include "qx/platform/clipboard.h"
#include "qx/platform/display.h"
#include "qx/platform/grab.h"
#include "qx/platform/input_grab.h"
#include "qx/platform/input_idle.h"
#include "qx/platform/window.h"
#include "qx/platform/window_list.h"
#include "tests/platform/x11/test_windows.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace qx::platform;

TEST(NullBackend, TheDisplayAreasAnswerAsWithoutADisplayWhileOneAnswers)
{
    ASSERT_TRUE(nullBackend());
    TestWindows server; // aborts when the server does not answer
    const xcb_window_t window = server.make(10, 10, 200, 100);
    server.activate(window);
    auto grab = std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)>(
        xcb_grab_keyboard_reply(server.connection(),
            xcb_grab_keyboard(
                server.connection(), 0, server.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr),
        &std::free);
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);

    EXPECT_FALSE(displayReachable());
    EXPECT_EQ(rootWindow(), 0u);
    EXPECT_EQ(foregroundWindow(), 0u);
    EXPECT_EQ(windowAtPoint(50, 50), 0u);
    EXPECT_TRUE(listTopLevelWindows(true).empty());
    EXPECT_FALSE(keyboardGrabbedElsewhere());
    EXPECT_FALSE(inputIdleMilliseconds());
    ErrorCode error = error::success;
    EXPECT_FALSE(grab::RegionGrabber::open({0, 0, 64, 64}, false, &error));
    EXPECT_EQ(error, error::invalidHandle);
}

// The X back end counts owner changes on the server, where an offscreen
// clipboard never makes one: only the Null back end's count moves here.
TEST(NullBackend, TheClipboardsChangeCountFollowsTheApplicationsClipboard)
{
    const std::uint32_t before = clipboardSequenceNumber();
    EXPECT_GE(before, 1u);
    QGuiApplication::clipboard()->setText(QStringLiteral("first"));
    EXPECT_EQ(clipboardSequenceNumber(), before + 1);
    EXPECT_TRUE(setClipboardFiles({QStringLiteral("/tmp/a.png")}));
    const std::optional<ClipboardSnapshot> read = readClipboard({QStringLiteral("text/uri-list")}, 1 << 16);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sequence, before + 2);
    EXPECT_EQ(read->files, QStringList{QStringLiteral("/tmp/a.png")});
    QGuiApplication::clipboard()->setText(QStringLiteral("selection"), QClipboard::Selection);
    EXPECT_EQ(clipboardSequenceNumber(), before + 2);
}

// The text's limit counts its UTF-8 bytes: one, two, three or four a character.
TEST(NullClipboard, ATextPastTheLimitIsNotRead)
{
    const QString mixed = QStringLiteral("a\u00e9\u4e2d") + QString::fromUcs4(U"\U0001F600"); // 1 + 2 + 3 + 4 bytes
    struct Case {
        QString text;
        qint64 limit;
        bool tooBig;
    } cases[] = {
        {mixed.repeated(1000), 10000, false},
        {mixed.repeated(1000), 9999, true},
        {QString(5000, QChar(0x4e2d)), 15000, false},
        {QString(5000, QChar(0x4e2d)), 14999, true},
        {QString(20001, QLatin1Char('x')), 20000, true},
        {QString(QChar(0xd800)) + QStringLiteral("ab"), 5, false}, // a lone surrogate is written as U+FFFD
        {QString(QChar(0xd800)) + QStringLiteral("ab"), 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        QGuiApplication::clipboard()->setText(c.text);
        const std::optional<ClipboardSnapshot> read = readClipboard({}, c.limit);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->textTooBig, c.tooBig);
        EXPECT_EQ(read->text, c.tooBig ? QString() : c.text);
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
