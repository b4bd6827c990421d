/*
 * Checks how a window frame sorts points of a window into caption, edges, buttons and client area,
 * and how it turns mouse input into window moves and signals. Chrome loads a small QML scene and
 * registers its items with the frame, each in its own role; the tests then ask hitTest directly or
 * send mouse events to the view and watch the frame's signals. Loading has to come first, because
 * the frame is attached to the fixture's view and the items are looked up in the loaded scene.
 */
#include "quick_fixture.h"

#include "capture/uikit/window_frame.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using qx::WindowFrame;

namespace {

// A 400 × 300 window: a title bar (0..48) with a button and a maximize button,
// a handle at the left edge, a control at the left edge and a pop-up over the bar.
constexpr char chrome[] = R"(
import QtQuick
Rectangle {
    color: "white"
    Item { objectName: "bar"; width: parent.width; height: 48
        Rectangle { objectName: "button"; x: 300; y: 0; width: 40; height: 48; color: "#ddd" }
        Rectangle { objectName: "maximize"; x: 350; y: 0; width: 46; height: 48; color: "#ccc" }
    }
    Rectangle { objectName: "handle"; x: 0; y: 200; width: 30; height: 30; color: "#aaa" }
    Rectangle { objectName: "control"; x: 0; y: 100; width: 20; height: 30; color: "#bbb" }
    Rectangle { objectName: "popup"; x: 100; y: 0; width: 60; height: 60; color: "#eee"; visible: false }
}
)";

// frame is declared after fixture and so destroyed before it: the view it is attached to is still
// there when the frame goes.
struct Chrome {
    QuickFixture fixture;
    WindowFrame frame;

    explicit Chrome(bool framed)
        : frame(framed)
    {
    }
    bool load()
    {
        if (!fixture.load(chrome, QSize(400, 300)))
            return false;
        frame.attach(&fixture.view());
        frame.addDragArea(fixture.find("bar"));
        frame.addControl(fixture.find("button"));
        frame.setMaximizeButton(fixture.find("maximize"));
        frame.addHandle(fixture.find("handle"));
        frame.addControl(fixture.find("control"));
        frame.addPopup(fixture.find("popup"));
        return true;
    }
};

} // namespace

TEST(WindowFrame, HitTestOfAFramedWindow)
{
    Chrome chrome(true);
    ASSERT_TRUE(chrome.load());
    // resizeBorder counts device pixels while hitTest takes the scene's logical ones, hence the
    // division. b / 2 is then inside the top band at any ratio.
    const qreal b = WindowFrame::resizeBorder(chrome.fixture.view().devicePixelRatio())
        / chrome.fixture.view().devicePixelRatio();
    struct Case {
        QPointF point;
        int hit;
    };
    // The points lie one pixel inside the 400 × 300 window for edges and corners. (150, 24) is
    // also inside the pop-up's rectangle, x 100 to 160 and y 0 to 60, but the pop-up is still
    // invisible and must not count.
    const Case cases[] = {
        {{150, 24}, WindowFrame::HitCaption},
        {{310, 24}, WindowFrame::HitClient}, // a control inside the caption stays clickable
        {{310, b / 2}, WindowFrame::HitTop}, // the top band wins even over controls
        {{370, 24}, WindowFrame::HitMaxButton},
        {{1, 1}, WindowFrame::HitTopLeft},
        {{399, 1}, WindowFrame::HitTopRight},
        {{1, 150}, WindowFrame::HitLeft},
        {{399, 150}, WindowFrame::HitRight},
        {{150, 299}, WindowFrame::HitBottom},
        {{1, 299}, WindowFrame::HitBottomLeft},
        {{399, 299}, WindowFrame::HitBottomRight},
        {{1, 110}, WindowFrame::HitClient}, // no side edge over a control
        {{1, 210}, WindowFrame::HitCaption}, // handles win over the edges
        {{200, 200}, WindowFrame::HitClient},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(chrome.frame.hitTest(c.point), c.hit);
    }
    // A pop-up wins over everything, edges included.
    chrome.fixture.find("popup")->setVisible(true);
    // Without the pop-up this point would be in the top band and the next one in the caption, so
    // both show that visibility is looked at on each call.
    EXPECT_EQ(chrome.frame.hitTest({120, 1}), WindowFrame::HitClient);
    EXPECT_EQ(chrome.frame.hitTest({120, 30}), WindowFrame::HitClient);
    EXPECT_GE(chrome.frame.resizeMargin(1.5), 6);
}

TEST(WindowFrame, FixedSizeAndUnframedWindowsHaveNoEdges)
{
    Chrome fixed(true);
    ASSERT_TRUE(fixed.load());
    fixed.frame.setFixedSize(true);
    // The same points as on a resizable window, with the edge gone: the left side becomes client
    // area, and the top band falls back to the caption beneath it.
    EXPECT_EQ(fixed.frame.hitTest({1, 150}), WindowFrame::HitClient);
    EXPECT_EQ(fixed.frame.hitTest({150, 1}), WindowFrame::HitCaption);

    Chrome tool(false);
    ASSERT_TRUE(tool.load());
    EXPECT_EQ(tool.frame.hitTest({1, 150}), WindowFrame::HitClient);
    EXPECT_EQ(tool.frame.hitTest({370, 24}), WindowFrame::HitCaption); // no maximize button without a frame
}

TEST(WindowFrame, HandleClicksAndCaptionDoubleClicks)
{
    Chrome chrome(true);
    ASSERT_TRUE(chrome.load());
    QQuickView& view = chrome.fixture.view();
    QSignalSpy clicked(&chrome.frame, &WindowFrame::handleClicked);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(15, 215));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 5000));
    // takeFirst also empties the spy, so the wait for the right button can again look for a count
    // of 1.
    EXPECT_EQ(clicked.takeFirst().at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(15, 215));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked.count() == 1; }, 5000));
    EXPECT_EQ(clicked.takeFirst().at(0).value<Qt::MouseButton>(), Qt::RightButton);

    QSignalSpy doubled(&chrome.frame, &WindowFrame::doubleClicked);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(150, 24));
    EXPECT_EQ(doubled.count(), 1);
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(15, 215)); // a handle has no double-click
    EXPECT_EQ(doubled.count(), 1);
}

TEST(WindowFrame, CaptionDragMovesTheWindow)
{
    Chrome chrome(true);
    ASSERT_TRUE(chrome.load());
    QQuickView& view = chrome.fixture.view();
    const QPoint start = view.position();
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(150, 24));
    // The pointer goes from (150, 24) to (190, 44), so the window has to follow by (40, 20). The
    // new position is waited for, as the move goes through the window system.
    QTest::mouseMove(&view, QPoint(190, 44));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.position() == start + QPoint(40, 20); }, 5000))
        << view.position().x() << "," << view.position().y();
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(190, 44));
}

// The lengths a window asks for so that a window manager sizing it in steps
// of round(ratio) device pixels gives it at least the length wanted.
TEST(WindowFrame, SizesOnTheWindowManagersSteps)
{
    struct Case {
        qreal logical, ratio;
        int asked;
    };
    // At 1.5 the step is 2 device pixels. 171 needs 256.5 of them, and asking for 172 makes 258, a
    // whole number of steps that covers it; 64 makes 96, which already fits and stays. A ratio of
    // 0 gives the length back unchanged.
    const Case cases[] = {{171, 1.5, 172}, {201, 1.5, 201}, {200.2, 1.5, 201}, {135, 1.5, 136}, {64, 1.5, 64},
        {99.2, 2, 100}, {100, 2.5, 102}, {100.4, 1.25, 101}, {50, 1, 50}, {50, 0, 50}};
    for (const Case& c : cases)
        EXPECT_EQ(WindowFrame::sizeOnStep(c.logical, c.ratio), c.asked) << c.logical << " at " << c.ratio;
}

TEST(WindowFrame, BackAndForwardButtonsNavigate)
{
    Chrome chrome(true);
    ASSERT_TRUE(chrome.load());
    QQuickView& view = chrome.fixture.view();
    chrome.frame.setBrowserNavigation(true);
    QSignalSpy back(&chrome.frame, &WindowFrame::navigateBack);
    QSignalSpy forward(&chrome.frame, &WindowFrame::navigateForward);
    QTest::mouseClick(&view, Qt::BackButton, {}, QPoint(200, 200));
    EXPECT_EQ(back.count(), 1);
    // Pressing one button and releasing the other is no click of either, so both counts stay as
    // they were.
    QTest::mousePress(&view, Qt::BackButton, {}, QPoint(200, 200));
    QTest::mouseRelease(&view, Qt::ForwardButton, {}, QPoint(200, 200));
    EXPECT_EQ(back.count(), 1);
    EXPECT_EQ(forward.count(), 0);
}

TEST(WindowFrame, FrameShownAfterTheNextFrame)
{
    Chrome chrome(true);
    ASSERT_TRUE(chrome.load());
    QSignalSpy shown(&chrome.frame, &WindowFrame::frameShown);
    // Two requests before the same frame must end in one signal, not one each.
    chrome.frame.afterNextFrame();
    chrome.frame.afterNextFrame();
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(shown.count(), 1);
}
