// The selection session, the screen models and the pixel items, driven in
// the pixels of made-up screens without any window.

#include "capture/screen/capture.h"
#include "capture/screen/capture_items.h"
#include "capture/screen/capture_save.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/settings/capture_keys.h"
#include "capture/util/capture_util.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace qx::capture;

namespace {

// The last finished signal of a session, as the handler connected in Desk::begin records it. The
// -1 in action and screen means nothing has come yet, but a Cancel also reports screen -1, so
// tests ask count whether the session finished at all and whether it did so only once.
struct Finished {
    int action = -1;
    int screen = -1;
    QRect rect;
    int count = 0;
};

// A session over screens of the given desktop rectangles, with the windows given.
struct Desk {
    // Builds one CaptureScreen per monitor rectangle, numbered from 0 in the order given, and
    // starts the session on them. Monitors are in desktop pixels; the logical size is the pixel
    // size divided by dpr, so 900×600 at 1.5 is placed as 600×400. Call it once per Desk: a second
    // call would append more screens and connect the handler again, and each finish would then
    // count twice.
    void begin(const std::vector<QRect>& monitors, const std::vector<QRect>& windows = {}, double dpr = 1.0)
    {
        QList<CaptureScreen*> list;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            screens_.push_back(std::make_unique<CaptureScreen>(int(i)));
            CaptureScreen* s = screens_.back().get();
            s->place(monitors[i], dpr, (QSizeF(monitors[i].size()) / dpr).toSize());
            QImage picture(monitors[i].size(), QImage::Format_RGB32);
            // The red part depends on the index, 0 for the first screen and 10 for the second, so
            // a pixel read from the wrong screen shows up as a different colour.
            picture.fill(QColor(10 * int(i), 20, 30));
            s->setImage(picture);
            list.append(s);
        }
        HoverSources sources;
        sources.windows = windows;
        // Reads children_ at the moment the session asks, not at begin. An index without an entry
        // gives an empty list, so tests that only care about windows can leave children_ empty.
        sources.children
            = [this](std::size_t index) { return index < children_.size() ? children_[index] : std::vector<QRect>(); };
        // Connected before the session begins, so no finish can be missed. The handler captures
        // this, so the Desk has to stay where it is for as long as its session lives.
        QObject::connect(&session_, &CaptureSession::finished, [this](CaptureSession::Action a, int s, const QRect& r) {
            finished_ = {int(a), s, r, finished_.count + 1};
        });
        session_.begin(list, sources);
    }

    // A whole left-button gesture in the pixels of the given screen: hover, press, a move to the
    // halfway point, a move to the end, release. Both end points belong to the selection, so a
    // drag from (100, 100) to (300, 200) gives 201×101 pixels.
    void drag(int screen, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        session_.pointerMoved(screen, from);
        session_.pointerPressed(screen, from, Qt::LeftButton, mods);
        session_.pointerMoved(screen, (from + to) / 2, mods);
        session_.pointerMoved(screen, to, mods);
        session_.pointerReleased(screen, to, Qt::LeftButton, mods);
    }

    // The first notice found on any screen, or an empty string. Tests can check the words without
    // knowing which screen the session chose to show them on.
    QString notice() const
    {
        for (const auto& s : screens_) {
            if (!s->notice().isEmpty())
                return s->notice();
        }
        return {};
    }

    // Declared before session_ and so destroyed after it: the session is handed raw pointers to
    // these screens, which this vector owns.
    std::vector<std::unique_ptr<CaptureScreen>> screens_;
    std::vector<std::vector<QRect>> children_;
    CaptureSession session_;
    Finished finished_;
};

// Inheriting from Desk lets a test use one desk's members directly. A test that needs a second,
// untouched session makes a local Desk beside it.
class SessionTest : public ::testing::Test, public Desk { };

TEST_F(SessionTest, HoverListsElementWindowAndScreenAndTheWheelStepsThrough)
{
    const QRect window(100, 100, 400, 300);
    // The pointer goes to (140, 125). The first two elements contain that point; the third starts
    // at y 130 and does not. The choices there are thus 50×20, 200×100, the 400×300 window and the
    // whole screen.
    children_ = {{QRect(120, 120, 50, 20), QRect(110, 110, 200, 100), QRect(130, 130, 50, 20)}};
    begin({QRect(0, 0, 1000, 800)}, {window});
    session_.pointerMoved(0, QPoint(140, 125));
    // Smallest first; equal areas keep the source's order.
    EXPECT_EQ(screens_[0]->hover(), QRect(120, 120, 50, 20));
    struct Step {
        int delta;
        QRect shown;
    };
    // A delta of +120 goes one step larger and -120 one step back. With a single monitor the
    // fourth step has nowhere to go and stays on the screen, and no extra step is stored up: one
    // notch back already shows the window.
    const Step steps[] = {{120, QRect(110, 110, 200, 100)}, {120, window}, {120, QRect(0, 0, 1000, 800)},
        {120, QRect(0, 0, 1000, 800)}, {-120, window}};
    for (const Step& step : steps) {
        session_.wheelAt(0, QPoint(140, 125), step.delta);
        EXPECT_EQ(screens_[0]->hover(), step.shown) << step.delta;
    }
    // A move inside the same window keeps the wheel's choice; another place starts again.
    session_.pointerMoved(0, QPoint(300, 300));
    EXPECT_EQ(screens_[0]->hover(), window);
    session_.pointerMoved(0, QPoint(700, 700));
    EXPECT_EQ(screens_[0]->hover(), QRect(0, 0, 1000, 800));
    // Windows only: the window and the screen, no elements.
    session_.setWindowsOnly(true);
    session_.pointerMoved(0, QPoint(140, 125));
    EXPECT_EQ(screens_[0]->hover(), window);
}

TEST_F(SessionTest, WheelPastTheScreenOutlinesTheDesktopOnlyWithTwoMonitors)
{
    begin({QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)});
    session_.pointerMoved(1, QPoint(10, 10));
    session_.wheelAt(1, QPoint(10, 10), 120);
    EXPECT_EQ(screens_[0]->hover(), QRect(0, 0, 1600, 600));
    // Each screen outlines the desktop in its own pixels. Screen 1 begins at desktop x 800, so the
    // desktop's left edge lies at 0 - 800 = -800 there.
    EXPECT_EQ(screens_[1]->hover(), QRect(-800, 0, 1600, 600));
    EXPECT_TRUE(screens_[1]->home());
    session_.pointerPressed(1, QPoint(10, 10), Qt::LeftButton);
    session_.pointerReleased(1, QPoint(10, 10), Qt::LeftButton);
    // A press and release in one place take the outlined rectangle. One that covers both monitors
    // belongs to no single screen: it carries the spanning index and is given in desktop pixels.
    EXPECT_EQ(session_.selection(), (ScreenRect{CaptureScreen::spanning, QRect(0, 0, 1600, 600)}));

    Desk single;
    single.begin({QRect(0, 0, 800, 600)});
    single.session_.pointerMoved(0, QPoint(10, 10));
    single.session_.wheelAt(0, QPoint(10, 10), 120);
    EXPECT_EQ(single.screens_[0]->hover(), QRect(0, 0, 800, 600));
    // With one monitor there is no desktop-wide screen, so code that looks up the spanning index
    // must be ready for null.
    EXPECT_EQ(single.session_.screenOf(CaptureScreen::spanning), nullptr);
}

TEST_F(SessionTest, SmallMovesStayAClickAtTheThreshold)
{
    // At dpr 1.5 the threshold is max(2, round(4.5)) = 5 pixels, counted |dx| + |dy|.
    begin({QRect(0, 0, 900, 600)}, {QRect(50, 50, 300, 200)}, 1.5);
    session_.pointerMoved(0, QPoint(100, 100));
    session_.pointerPressed(0, QPoint(100, 100), Qt::LeftButton);
    // From (100, 100) this is 2 + 2 = 4 pixels, still a click. The next move makes 3 + 2 = 5,
    // which reaches the threshold and starts the drag.
    session_.pointerMoved(0, QPoint(102, 102));
    EXPECT_EQ(session_.phase(), CapturePhase::Pressed);
    session_.pointerMoved(0, QPoint(103, 102));
    EXPECT_EQ(session_.phase(), CapturePhase::Dragging);
    session_.pointerReleased(0, QPoint(103, 102), Qt::LeftButton);
    // The selection starts at the pressed point, not at the point where the threshold was passed,
    // so the first few pixels of a drag are not lost.
    EXPECT_EQ(session_.selection().rect, QRect(QPoint(100, 100), QPoint(103, 102)));
}

TEST_F(SessionTest, DragAcrossMonitorsSpansAndShiftSquares)
{
    begin({QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)});
    session_.pointerPressed(0, QPoint(700, 100), Qt::LeftButton);
    // Still reported by screen 0, where the press began, though x 900 lies past its 800 columns.
    // The session has to map the point to the second monitor, which holds 101 of the selection's
    // 201 columns and is its home screen.
    session_.pointerMoved(0, QPoint(900, 200));
    EXPECT_EQ(session_.selection(), (ScreenRect{CaptureScreen::spanning, QRect(QPoint(700, 100), QPoint(900, 200))}));
    EXPECT_EQ(session_.homeScreenOf(session_.selection()), 1);
    session_.pointerReleased(0, QPoint(900, 200), Qt::LeftButton);
    const QImage desktop = session_.desktopPicture();
    EXPECT_EQ(desktop.size(), QSize(1600, 600));
    // Desktop x 1000 is 800 + 200, so this is column 200 of the second screen, whose fill differs
    // from that of the first.
    EXPECT_EQ(desktop.pixel(1000, 10), screens_[1]->image().pixel(200, 10));

    session_.pointerPressed(0, QPoint(10, 10), Qt::LeftButton);
    session_.keyPressed(Qt::Key_Escape, 0);
    EXPECT_EQ(session_.phase(), CapturePhase::Selected) << "Back from a press restores the standing selection";
    // The button comes up after Esc has already ended the press. The release must be sent so that
    // the next drag starts from a clean state.
    session_.pointerReleased(0, QPoint(10, 10), Qt::LeftButton);
    drag(0, QPoint(100, 100), QPoint(300, 160), Qt::ShiftModifier);
    // The drag covers 201×61 pixels and Shift makes it a square. Only the equal sides are checked,
    // not which of the two lengths wins.
    EXPECT_EQ(session_.selection().rect.width(), session_.selection().rect.height());
}

TEST_F(SessionTest, BackGoesOneStageAtATime)
{
    begin({QRect(0, 0, 800, 600)});
    drag(0, QPoint(100, 100), QPoint(300, 200));
    // The drag's end, (300, 200), is the bottom-right pixel of the selection. The press that
    // follows lands on that corner's handle, which is why its moves lead to Adjusting and not to a
    // new Dragging.
    const ScreenRect selected = session_.selection();
    // Resizing by a handle, then Esc: the selection from before the resize.
    session_.pointerPressed(0, QPoint(300, 200), Qt::LeftButton);
    session_.pointerMoved(0, QPoint(400, 260));
    EXPECT_EQ(session_.phase(), CapturePhase::Adjusting);
    EXPECT_NE(session_.selection(), selected);
    EXPECT_TRUE(session_.keyPressed(Qt::Key_Escape, 0));
    EXPECT_EQ(session_.phase(), CapturePhase::Selected);
    EXPECT_EQ(session_.selection(), selected);
    session_.pointerReleased(0, QPoint(400, 260), Qt::LeftButton);
    // The right button clears the selection with the notice; Esc then cancels.
    session_.pointerPressed(0, QPoint(200, 150), Qt::RightButton);
    EXPECT_EQ(session_.phase(), CapturePhase::Hover);
    // The notice says that the selection was cancelled and that one more right click leaves the
    // capture. It goes with a return to Hover, so nothing has finished yet.
    EXPECT_EQ(notice(), QStringLiteral("已取消选区 · 再点一次右键退出截图"));
    EXPECT_EQ(finished_.count, 0);
    session_.keyPressed(Qt::Key_Escape, 0);
    EXPECT_EQ(finished_.action, CaptureSession::Cancel);
    EXPECT_EQ(finished_.screen, -1);
}

TEST_F(SessionTest, FinishTurnsActionsAndRefusesWhatCannotBeDone)
{
    struct Case {
        const char* name;
        QRect selection;
        int action;
        bool pinAfterCopy;
        bool saveDirect;
        int finishedAs; // -1: refused
        const char* notice;
    };
    // The action asked for is not always the one reported: Copy becomes CopyPin when pinning after
    // a copy is on, SaveAs becomes Save, and Save becomes SavePrevious when saving directly. Long
    // and Record need at least 48 pixels on each side, so 47 is refused and 48×48 is taken.
    const Case cases[] = {
        {"copy", QRect(10, 10, 100, 100), CaptureSession::Copy, false, false, CaptureSession::Copy, ""},
        {"copy then pin", QRect(10, 10, 100, 100), CaptureSession::Copy, true, false, CaptureSession::CopyPin, ""},
        {"save as", QRect(10, 10, 100, 100), CaptureSession::SaveAs, false, false, CaptureSession::Save, ""},
        {"save direct", QRect(10, 10, 100, 100), CaptureSession::Save, false, true, CaptureSession::SavePrevious, ""},
        {"long too narrow", QRect(10, 10, 47, 200), CaptureSession::Long, false, false, -1, "选区太小，不能长截图"},
        {"record too low", QRect(10, 10, 200, 47), CaptureSession::Record, false, false, -1, "选区太小，不能录屏"},
        {"long", QRect(10, 10, 48, 48), CaptureSession::Long, false, false, CaptureSession::Long, ""},
        {"hang without line", QRect(10, 10, 100, 100), CaptureSession::Hang, false, false, -1,
            "截图晾衣绳已关闭，在截图设置里打开后才能挂"},
    };
    // Each case gets its own Desk, so that settings, notices and finish counts of one case cannot
    // reach the next.
    for (const Case& c : cases) {
        Desk t;
        t.begin({QRect(0, 0, 800, 600)});
        t.session_.setPinAfterCopy(c.pinAfterCopy);
        t.session_.setSaveDirect(c.saveDirect);
        t.session_.selectRect(c.selection);
        t.session_.act(c.action);
        if (c.finishedAs < 0) {
            EXPECT_EQ(t.finished_.count, 0) << c.name;
            // A refusal must leave the session unfinished and tell the user why: the selection is
            // too small for a long capture or a recording, or the line is switched off in the
            // settings.
            EXPECT_EQ(t.notice(), QString::fromUtf8(c.notice)) << c.name;
        } else {
            EXPECT_EQ(t.finished_.action, c.finishedAs) << c.name;
            EXPECT_EQ(t.finished_.rect, c.selection) << c.name;
        }
    }
}

TEST_F(SessionTest, TheToolbarSeesWhetherTheLineIsOn)
{
    // Signal and property are looked up by name at run time, the way QML reaches them, so renaming
    // either breaks this test and not the build. Setting the same value twice may signal only
    // once, hence the count of 1 below.
    QSignalSpy changed(&session_, SIGNAL(lineAvailableChanged()));
    EXPECT_EQ(session_.property("lineAvailable"), QVariant(false));
    session_.setLineAvailable(true);
    session_.setLineAvailable(true);
    EXPECT_EQ(session_.property("lineAvailable"), QVariant(true));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(SessionTest, EnterWhileHoveringCopiesTheWindowUnderThePointer)
{
    begin({QRect(0, 0, 800, 600)}, {QRect(50, 60, 200, 100)});
    session_.pointerMoved(0, QPoint(100, 100));
    EXPECT_TRUE(session_.keyPressed(Qt::Key_Enter, 0));
    EXPECT_EQ(finished_.action, CaptureSession::Copy);
    EXPECT_EQ(finished_.rect, QRect(50, 60, 200, 100));
    // Finishing also stores the rectangle in the history, although it was only hovered and never
    // dragged. value(0) gives an empty rectangle for an empty list, so a failure here is reported
    // instead of stopping the program.
    EXPECT_EQ(session_.selectionHistory().value(0), QRect(50, 60, 200, 100));
}

TEST_F(SessionTest, KeysDuringAGestureAndRepeatedKeys)
{
    begin({QRect(0, 0, 800, 600)});
    session_.pointerPressed(0, QPoint(100, 100), Qt::LeftButton);
    session_.pointerMoved(0, QPoint(200, 200));
    ASSERT_EQ(session_.phase(), CapturePhase::Dragging);
    // keyPressed returns true when the session takes the key and false when it leaves it to the
    // overlay. During a drag F3 and Enter are taken without any effect, so they can neither finish
    // the capture nor reach anything else.
    EXPECT_TRUE(session_.keyPressed(Qt::Key_F3, 0)) << "F3 is swallowed during a drag";
    EXPECT_FALSE(session_.keyPressed(Qt::Key_S, Qt::ControlModifier)) << "Ctrl+S goes back to the overlay";
    EXPECT_TRUE(session_.keyPressed(Qt::Key_Return, 0));
    EXPECT_EQ(finished_.count, 0);
    session_.pointerReleased(0, QPoint(200, 200), Qt::LeftButton);

    Desk hovering;
    hovering.begin({QRect(0, 0, 800, 600)});
    hovering.session_.pointerMoved(0, QPoint(10, 10));
    EXPECT_TRUE(hovering.session_.keyPressed(Qt::Key_Tab, 0));
    EXPECT_TRUE(hovering.session_.windowsOnly());
    // The third argument marks an auto-repeated press. It is still taken, but it does not switch
    // the mode again; otherwise a held Tab would flicker between the two modes.
    EXPECT_TRUE(hovering.session_.keyPressed(Qt::Key_Tab, 0, true));
    EXPECT_TRUE(hovering.session_.windowsOnly()) << "a held Tab flips only once";
    EXPECT_EQ(hovering.notice(), QStringLiteral("只检测窗口 · Tab 切换"));
}

TEST_F(SessionTest, ShiftAloneStepsTheColourFormatAndFlashesIt)
{
    begin({QRect(0, 0, 800, 600)});
    QSignalSpy formats(&session_, &CaptureSession::colorFormatChanged);
    session_.pointerMoved(0, QPoint(10, 10));
    ASSERT_TRUE(screens_[0]->magnifierShown());
    // The format changes on the release of Shift, and only if no other key came in between,
    // because Shift is also the modifier for other keys. The flash names the new format, HEX
    // without #, and the colour text under the pointer follows at once.
    session_.keyPressed(Qt::Key_Shift, Qt::ShiftModifier);
    session_.keyReleased(Qt::Key_Shift);
    EXPECT_EQ(session_.colorFormat(), ColorFormat::HexBare);
    EXPECT_EQ(screens_[0]->flash(), QStringLiteral("颜色格式：HEX 不带 #"));
    EXPECT_EQ(screens_[0]->colorText(), colorText(screens_[0]->image().pixel(10, 10), ColorFormat::HexBare));
    // Shift used with another key does not switch.
    session_.keyPressed(Qt::Key_Shift, Qt::ShiftModifier);
    session_.keyPressed(Qt::Key_Right, Qt::ShiftModifier);
    session_.keyReleased(Qt::Key_Shift);
    // The spy has counted since before the first Shift, so 1 means that the first use switched and
    // the second, with an arrow key in between, did not.
    EXPECT_EQ(formats.count(), 1);
}

TEST_F(SessionTest, TheLastToolComesBackOnTheNextSelection)
{
    // The names are taken from the tool table, not written out, so the test depends on the table's
    // order and not on the spelling.
    const QString rect = annot::kindName(annot::tools()[0].kind);
    const QString ellipse = annot::kindName(annot::tools()[1].kind);
    session_.setRememberLastTool(true);
    session_.setLastTool(rect);
    begin({QRect(0, 0, 800, 600)});
    drag(0, QPoint(100, 100), QPoint(300, 200));
    EXPECT_EQ(session_.annotation()->tool(), 0);
    EXPECT_EQ(session_.annotationScreen(), 0);
    // The user's own choice becomes the last tool.
    EXPECT_TRUE(session_.keyPressed(Qt::Key_2, 0));
    // Digit keys count from one and tool indexes from zero, so the key 2 puts on tool 1.
    EXPECT_EQ(session_.annotation()->tool(), 1);
    EXPECT_EQ(session_.lastToolName(), ellipse);

    // A tool put on by itself, with nothing drawn, does not hold Esc back.
    Desk next;
    next.session_.setRememberLastTool(true);
    next.session_.setLastTool(ellipse);
    next.begin({QRect(0, 0, 800, 600)});
    next.drag(0, QPoint(100, 100), QPoint(300, 200));
    // Makes sure the remembered tool really is on. Without it the Esc below would cancel in any
    // case and the check would prove nothing.
    ASSERT_EQ(next.session_.annotation()->tool(), 1);
    next.session_.keyPressed(Qt::Key_Escape, 0);
    EXPECT_EQ(next.finished_.action, CaptureSession::Cancel);
    EXPECT_EQ(next.finished_.count, 1);
}

TEST_F(SessionTest, FixedKeysFinishOrAct)
{
    struct Case {
        const char* name;
        int key;
        int modifiers;
        int finishedAs;
    };
    const Case cases[] = {
        {"ctrl+c copies", Qt::Key_C, Qt::ControlModifier, CaptureSession::Copy},
        {"shift+c reads text", Qt::Key_C, Qt::ShiftModifier, CaptureSession::OcrCopy},
        {"shift+f reads a formula", Qt::Key_F, Qt::ShiftModifier, CaptureSession::Formula},
        {"q reads codes", Qt::Key_Q, 0, CaptureSession::Qr},
        {"ctrl+shift+d delays", Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, CaptureSession::Delay},
        {"f3 pins", Qt::Key_F3, 0, CaptureSession::Pin},
        {"enter copies", Qt::Key_Enter, 0, CaptureSession::Copy},
    };
    for (const Case& c : cases) {
        Desk t;
        t.begin({QRect(0, 0, 800, 600)});
        t.session_.selectRect(QRect(10, 10, 100, 100));
        EXPECT_TRUE(t.session_.keyPressed(c.key, c.modifiers)) << c.name;
        EXPECT_EQ(t.finished_.count, 1) << c.name;
        EXPECT_EQ(t.finished_.action, c.finishedAs) << c.name;
    }
    // Modifiers that do not fit leave the key to the overlay.
    Desk t;
    t.begin({QRect(0, 0, 800, 600)});
    t.session_.selectRect(QRect(10, 10, 100, 100));
    // Q works without modifiers and D needs Ctrl and Shift together, so none of these three may
    // act, and false hands the key on to the overlay.
    EXPECT_FALSE(t.session_.keyPressed(Qt::Key_Q, Qt::ControlModifier));
    EXPECT_FALSE(t.session_.keyPressed(Qt::Key_D, Qt::ControlModifier));
    EXPECT_FALSE(t.session_.keyPressed(Qt::Key_Comma, Qt::ControlModifier));
    EXPECT_EQ(t.finished_.count, 0);
}

TEST_F(SessionTest, CommaAndPeriodStepThroughPreviousShots)
{
    begin({QRect(0, 0, 800, 600)});
    QSignalSpy steps(&session_, &CaptureSession::historyStep);
    // Less and Greater are what Comma and Period become with Shift on common layouts, so both
    // forms must step. The signal carries +1 for the comma pair and -1 for the period pair.
    for (int key : {Qt::Key_Comma, Qt::Key_Less, Qt::Key_Period, Qt::Key_Greater})
        EXPECT_TRUE(
            session_.keyPressed(key, key == Qt::Key_Less || key == Qt::Key_Greater ? int(Qt::ShiftModifier) : 0));
    ASSERT_EQ(steps.count(), 4);
    EXPECT_EQ(steps[0][0].toInt(), 1);
    EXPECT_EQ(steps[1][0].toInt(), 1);
    EXPECT_EQ(steps[2][0].toInt(), -1);
    EXPECT_EQ(steps[3][0].toInt(), -1);
    // Not during a gesture.
    session_.pointerPressed(0, QPoint(100, 100), Qt::LeftButton);
    session_.pointerMoved(0, QPoint(200, 200));
    // The key is taken but does nothing: a step now would replace the picture under a selection
    // that is still being drawn.
    EXPECT_TRUE(session_.keyPressed(Qt::Key_Comma, 0));
    EXPECT_EQ(steps.count(), 4);
}

TEST_F(SessionTest, TypedSizesAndPresets)
{
    begin({QRect(0, 0, 2000, 1500)});
    session_.pointerMoved(0, QPoint(500, 400));
    // Without a selection a typed size is centred on the pointer.
    session_.setSize(100, 50);
    // Half the size is taken off the pointer on each axis: 500 - 100 / 2 = 450 and 400 - 50 / 2 =
    // 375.
    EXPECT_EQ(session_.selection().rect, QRect(450, 375, 100, 50));
    EXPECT_EQ(session_.phase(), CapturePhase::Selected);
    // With one it keeps its top-left and stays inside the screen.
    session_.setSize(3000, 200);
    // The width is cut to the screen's 2000 pixels and x moves from 450 to 0 to make room for it.
    // The height fits, since 375 + 200 is below 1500, so y stays.
    EXPECT_EQ(session_.selection().rect, QRect(0, 375, 2000, 200));
    session_.setSize(0, 10);
    EXPECT_EQ(session_.selection().rect, QRect(0, 375, 2000, 200)) << "a size below 1 does nothing";

    // The flag tells a ratio (true) from a size in pixels (false). It also decides the label, a
    // colon for a ratio and a multiplication sign for a size.
    session_.setSizePresets({{QSize(16, 9), true}, {QSize(640, 480), false}});
    const QVariantList presets = session_.sizePresets();
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets[0].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("16 : 9"));
    EXPECT_EQ(presets[1].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("640 × 480"));
    session_.restore({}, 0, QRect(100, 100, 1000, 1000));
    session_.applySizePreset(0);
    // The width and the top-left corner are kept and the height follows from them: 1000 × 9 / 16 =
    // 562.5.
    EXPECT_EQ(session_.selection().rect, QRect(100, 100, 1000, 563)) << "562.5 rounds away from zero";
    EXPECT_TRUE(session_.ratioLocked());
    session_.applySizePreset(1);
    EXPECT_FALSE(session_.ratioLocked()) << "a size preset unlocks the ratio";
    EXPECT_EQ(session_.selection().rect, QRect(100, 100, 640, 480));

    // A ratio preset without a selection only locks and tells the user to drag.
    Desk bare;
    bare.begin({QRect(0, 0, 2000, 1500)});
    bare.session_.pointerMoved(0, QPoint(500, 400));
    bare.session_.setSizePresets({{QSize(16, 9), true}});
    bare.session_.applySizePreset(0);
    EXPECT_FALSE(bare.session_.hasSelection());
    EXPECT_EQ(bare.session_.ratio(), QSize(16, 9));
    EXPECT_EQ(bare.notice(), QStringLiteral("已锁定比例 16 : 9 · 拖动框选"));
    // The locked ratio shapes the next drag.
    bare.drag(0, QPoint(100, 100), QPoint(260, 400));
    const QSize dragged = bare.session_.selection().rect.size();
    // Multiplying crosswise avoids a division. An exact 16 : 9 gives 0, and a height that is off
    // by one whole pixel through rounding gives 16, the most allowed here.
    EXPECT_LE(std::abs(dragged.width() * 9 - dragged.height() * 16), 16) << dragged.width() << "x" << dragged.height();
}

TEST_F(SessionTest, AddingPresetsKeepsTheLimits)
{
    begin({QRect(0, 0, 800, 600)});
    QSignalSpy edited(&session_, &CaptureSession::sizePresetsEdited);
    session_.setSizePresets({{QSize(100, 100), true}});
    EXPECT_EQ(edited.count(), 0) << "the controller's list is not an edit";
    // A zero side, a side beyond the limit and a negative side must all be dropped silently,
    // leaving only the ratio set above.
    for (const QSize refused : {QSize(0, 100), QSize(100000, 10), QSize(10, -1)})
        session_.addSizePreset(refused.width(), refused.height());
    EXPECT_EQ(session_.sizePresetList().size(), 1);
    session_.addSizePreset(100, 100);
    EXPECT_EQ(session_.sizePresetList().size(), 2) << "a ratio with the same numbers is no size preset";
    session_.addSizePreset(100, 100);
    EXPECT_EQ(session_.sizePresetList().size(), 2) << "no second equal size preset";
    // Two presets are there already and the list takes twelve, so the first ten of these twenty
    // are added and the rest ignored.
    for (int i = 0; i < 20; ++i)
        session_.addSizePreset(200 + i, 100);
    EXPECT_EQ(session_.sizePresetList().size(), 12);
    EXPECT_TRUE(session_.sizePresetsFull());
    session_.removeSizePreset(0);
    EXPECT_EQ(session_.sizePresetList().size(), 11);
    // Only changes that took effect are signalled: one for 100×100, ten from the loop and one for
    // the removal. The refused sizes and the duplicate add nothing.
    EXPECT_EQ(edited.count(), 12);
}

TEST_F(SessionTest, CornerRadiusSteps)
{
    begin({QRect(0, 0, 800, 600)});
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        // Walks through 0, 6, 12, 20 and back to 0. Direct setting is free but capped at 64, and
        // ending the session resets the radius, so it does not carry over into the next capture.
        session_.stepCornerRadius();
        seen.push_back(session_.cornerRadius());
    }
    EXPECT_EQ(seen, (std::vector<int>{6, 12, 20, 0}));
    session_.setCornerRadius(100);
    EXPECT_EQ(session_.cornerRadius(), 64);
    session_.end();
    EXPECT_EQ(session_.cornerRadius(), 0);
}

TEST_F(SessionTest, SelectionHistoryAndRecall)
{
    // Twelve rectangles with x from 0 to 110. The newest comes first and only ten are kept, so x 0
    // and 10 drop out and the last entry is x 20. Remembering x 110 again adds no second copy.
    for (int i = 0; i < 12; ++i)
        session_.rememberSelection(QRect(10 * i, 0, 50, 50));
    session_.rememberSelection(QRect(110, 0, 50, 50));
    ASSERT_EQ(session_.selectionHistoryCount(), 10) << "ten kept, the same one once";
    EXPECT_EQ(session_.selectionHistory().first(), QRect(110, 0, 50, 50));
    EXPECT_EQ(session_.selectionHistory().last(), QRect(20, 0, 50, 50));

    begin({QRect(0, 0, 800, 600)});
    EXPECT_TRUE(session_.keyPressed(Qt::Key_R, 0));
    EXPECT_EQ(session_.selection().rect, QRect(110, 0, 50, 50));
    EXPECT_EQ(session_.recalledSelection(), 0);
    EXPECT_TRUE(session_.keyPressed(Qt::Key_R, 0, true)) << "a held R is taken";
    EXPECT_EQ(session_.recalledSelection(), 0) << "and steps only once";
    session_.keyPressed(Qt::Key_R, 0);
    EXPECT_EQ(session_.recalledSelection(), 1);
    EXPECT_EQ(session_.selection().rect, QRect(100, 0, 50, 50));
    session_.keyPressed(Qt::Key_R, Qt::ShiftModifier);
    session_.keyPressed(Qt::Key_R, Qt::ShiftModifier);
    // The index was 1, so the first Shift+R goes to 0, the newest, and the second passes the start
    // and lands on 9.
    EXPECT_EQ(session_.recalledSelection(), 9) << "Shift+R wraps round to the oldest";
    EXPECT_TRUE(session_.keyHints().contains(QStringLiteral("recalled")));

    // Entries on a monitor that is gone are skipped; with none left, a notice.
    Desk right;
    right.session_.rememberSelection(QRect(100, 100, 50, 50));
    right.session_.rememberSelection(QRect(2000, 100, 50, 50));
    right.begin({QRect(0, 0, 800, 600)});
    right.session_.recallSelection(false);
    // The newest entry, at x 2000, lies off the only monitor and is passed over. The index still
    // counts it, so the one recalled is 1, its place in the full history.
    EXPECT_EQ(right.session_.recalledSelection(), 1);
    Desk gone;
    gone.session_.rememberSelection(QRect(2000, 100, 50, 50));
    gone.begin({QRect(0, 0, 800, 600)});
    gone.session_.pointerMoved(0, QPoint(10, 10));
    gone.session_.recallSelection(false);
    EXPECT_FALSE(gone.session_.hasSelection());
    EXPECT_EQ(gone.notice(), QStringLiteral("最近选区所在的显示器已断开"));
    Desk none;
    none.begin({QRect(0, 0, 800, 600)});
    none.session_.pointerMoved(0, QPoint(10, 10));
    none.session_.recallSelection(false);
    EXPECT_EQ(none.notice(), QStringLiteral("还没有最近选区，完成一次截图后即可恢复"));
}

TEST_F(SessionTest, SizeEditingOpensWithFAndEndsOnBackOrAPress)
{
    begin({QRect(0, 0, 800, 600)});
    // F is taken even though it cannot open the size box yet, because no pointer has told the
    // session which screen it is on.
    EXPECT_TRUE(session_.keyPressed(Qt::Key_F, 0));
    EXPECT_FALSE(session_.sizeEditing()) << "nothing to size without a hover screen";
    session_.pointerMoved(0, QPoint(100, 100));
    ASSERT_TRUE(screens_[0]->magnifierShown());
    session_.keyPressed(Qt::Key_F, 0);
    EXPECT_TRUE(session_.sizeEditing());
    EXPECT_FALSE(screens_[0]->magnifierShown());
    EXPECT_TRUE(session_.keyHints().isEmpty());
    // While the box is open the magnifier and the hints are hidden, and Tab must reach the box for
    // moving between its fields instead of switching to windows only.
    EXPECT_FALSE(session_.keyPressed(Qt::Key_Tab, 0)) << "Tab stays with the size box";
    session_.keyPressed(Qt::Key_Escape, 0);
    EXPECT_FALSE(session_.sizeEditing());
    EXPECT_EQ(finished_.count, 0) << "Back only closes the size box";
    session_.keyPressed(Qt::Key_F, 0);
    session_.pointerPressed(0, QPoint(100, 100), Qt::LeftButton);
    EXPECT_FALSE(session_.sizeEditing());
}

TEST_F(SessionTest, ArrowsMoveAndShiftArrowsResizeTheSelection)
{
    struct Case {
        int key;
        int modifiers;
        QRect result;
    };
    // With Shift the arrows move the right and bottom edges: Left and Up shrink, Right and Down
    // grow. The selection fills the screen here, so Right has no room to grow. keyPressed returns
    // true even when the rectangle does not change.
    const Case cases[] = {
        {Qt::Key_Left, 0, QRect(0, 0, 800, 600)}, // already at the edge
        {Qt::Key_Left, Qt::ShiftModifier, QRect(0, 0, 799, 600)},
        {Qt::Key_Up, Qt::ShiftModifier, QRect(0, 0, 800, 599)},
        {Qt::Key_Right, Qt::ShiftModifier, QRect(0, 0, 800, 600)},
    };
    for (const Case& c : cases) {
        Desk t;
        t.begin({QRect(0, 0, 800, 600)});
        t.session_.selectRect(QRect(0, 0, 800, 600));
        EXPECT_TRUE(t.session_.keyPressed(c.key, c.modifiers));
        EXPECT_EQ(t.session_.selection().rect, c.result) << c.key << " " << c.modifiers;
    }
    Desk t;
    t.begin({QRect(0, 0, 800, 600)});
    t.session_.selectRect(QRect(100, 100, 200, 100));
    t.session_.keyPressed(Qt::Key_Right, 0);
    EXPECT_EQ(t.session_.selection().rect, QRect(101, 100, 200, 100));
}

TEST_F(SessionTest, KeyHintListsFollowTheState)
{
    session_.setCopyOnSelect(true);
    session_.setOcrAvailable(true);
    session_.setHistoryAvailable(true);
    session_.rememberSelection(QRect(10, 10, 50, 50));
    begin({QRect(0, 0, 800, 600)});
    // The order is part of the check. Four entries depend on the setup above: copyOnSelect, ocr
    // and history on their switches, and recall on a remembered selection.
    EXPECT_EQ(session_.keyHints(),
        (QStringList{"copyOnSelect", "wheel", "tab", "wasd", "size", "recall", "history", "ocr", "quit"}));
    session_.setCopyOnSelect(false);
    session_.selectRect(QRect(100, 100, 200, 100));
    EXPECT_EQ(session_.keyHints(), (QStringList{"copy", "save", "pin", "arrows", "size", "ocr", "long"}));
    session_.setLineAvailable(true);
    EXPECT_TRUE(session_.keyHints().contains(QStringLiteral("hang")));
    session_.annotation()->setTool(6); // text
    EXPECT_EQ(session_.keyHints(), (QStringList{"width", "undo", "delete", "toolOff", "hide"}));
    session_.annotation()->setTool(0);
    EXPECT_EQ(session_.keyHints().first(), QStringLiteral("shift"));
    session_.setQuickMode(3);
    // Quick mode outranks everything else: a selection and a tool are still on, yet only the hints
    // for picking and quitting are left.
    EXPECT_EQ(session_.keyHints(), (QStringList{"wheel", "tab", "wasd", "quit"}));
}

TEST_F(SessionTest, AnnotationKeysReachTheModelTheCaptureKeysAndTheHints)
{
    begin({QRect(0, 0, 800, 600)});
    session_.selectRect(QRect(100, 100, 200, 100));
    AnnotationModel& model = *session_.annotation();
    QSignalSpy keysChanged(&model, &AnnotationModel::keysChanged);
    QSignalSpy hintsChanged(&session_, &CaptureSession::keyHintsChanged);
    const QStringList defaultHints{"copy", "save", "pin", "arrows", "size", "long"};
    ASSERT_EQ(session_.keyHints(), defaultHints);

    // The table the model already holds: neither the model nor the hints change.
    session_.setAnnotationKeys(CaptureKeys::defaults());
    EXPECT_EQ(keysChanged.count(), 0);
    EXPECT_EQ(hintsChanged.count(), 0);
    EXPECT_EQ(session_.keyHints(), defaultHints);

    // Save moved, Pin unbound, a pin window's key changed: all twenty rows are copied.
    CaptureKeys::Keys keys = CaptureKeys::defaults();
    const QKeyCombination save(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S);
    const QKeyCombination pinCopy(Qt::AltModifier, Qt::Key_C);
    keys[std::size_t(KeyAction::Save)] = save;
    // A default QKeyCombination stands for no key. The model turns it into noKey with an empty
    // text, the pin hint disappears, and F3 no longer does anything.
    keys[std::size_t(KeyAction::Pin)] = QKeyCombination();
    keys[std::size_t(KeyAction::PinCopy)] = pinCopy;
    session_.setAnnotationKeys(keys);
    EXPECT_EQ(keysChanged.count(), 1);
    // The expected text is made by Qt itself in the native form, so the check does not depend on
    // how a platform writes its modifier names.
    EXPECT_EQ(model.saveKeyText(), QKeySequence(save).toString(QKeySequence::NativeText));
    EXPECT_EQ(model.pinKeyText(), QString());
    EXPECT_EQ(model.keys()[std::size_t(KeyAction::PinCopy)], pinCopy.toCombined());
    EXPECT_EQ(model.keys()[std::size_t(KeyAction::Pin)], AnnotationModel::noKey);
    EXPECT_EQ(hintsChanged.count(), 1);
    EXPECT_EQ(session_.keyHints(), (QStringList{"copy", "save", "arrows", "size", "long"}));

    // The capture answers the new keys, not the old ones.
    session_.keyPressed(Qt::Key_F3, 0);
    session_.keyPressed(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(finished_.count, 0);
    EXPECT_TRUE(session_.keyPressed(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(finished_.count, 1);
    EXPECT_EQ(finished_.action, CaptureSession::Save);
}

TEST_F(SessionTest, KeyHintsShowByTheirTimersAndByQuestionMark)
{
    // Started before the capture begins, so the measured time can only be longer than the
    // session's own. The lower bound thus cannot fail by chance on a slow machine.
    QElapsedTimer since;
    since.start();
    begin({QRect(0, 0, 800, 600)});
    session_.pointerMoved(0, QPoint(100, 100));
    EXPECT_FALSE(session_.keyHintsShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_.keyHintsShown(); }, 5000));
    EXPECT_GE(since.elapsed(), 400);
    // A press hides them; without a selection they do not come back by themselves.
    session_.pointerPressed(0, QPoint(100, 100), Qt::LeftButton);
    EXPECT_FALSE(session_.keyHintsShown());
    // Timed from before the release that starts the hints' timer.
    since.restart();
    // Without movement this is a click, which takes the hovered screen as the selection. That
    // starts the longer wait of about 2000 ms that is checked below.
    session_.pointerReleased(0, QPoint(100, 100), Qt::LeftButton);
    ASSERT_TRUE(session_.hasSelection());
    ASSERT_TRUE(QTest::qWaitFor([&] { return session_.keyHintsShown(); }, 5000));
    // The session's clock and this one count whole milliseconds from different starts.
    EXPECT_GE(since.elapsed(), 2000 - 1);
    // A key hides them in state 2; the timer shows them once per capture.
    session_.keyPressed(Qt::Key_Right, 0);
    EXPECT_FALSE(session_.keyHintsShown());
    // "?" shows them at any time and hides them again.
    session_.keyPressed(Qt::Key_Question, Qt::ShiftModifier);
    EXPECT_TRUE(session_.keyHintsShown());
    session_.keyPressed(Qt::Key_Slash, 0);
    EXPECT_FALSE(session_.keyHintsShown());

    // After a countdown the timer never shows them: a plain capture begun
    // beside it shows its hints, the delayed one does not.
    Desk delayed;
    Desk plain;
    delayed.begin({QRect(0, 0, 800, 600)});
    delayed.session_.markDelayed();
    plain.begin({QRect(0, 0, 800, 600)});
    // The plain capture began after the delayed one, so once its hints are up, the delayed one's
    // would have been due as well. That makes the check of their absence meaningful without a
    // fixed wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain.session_.keyHintsShown(); }, 5000));
    EXPECT_FALSE(delayed.session_.keyHintsShown());
    delayed.session_.keyPressed(Qt::Key_F1, 0);
    EXPECT_TRUE(delayed.session_.keyHintsShown());
}

TEST_F(SessionTest, TurningHintsOffIsKeptAndTold)
{
    begin({QRect(0, 0, 800, 600)});
    QSignalSpy kept(&session_, &CaptureSession::keyHintsKept);
    session_.pointerMoved(0, QPoint(10, 10));
    session_.keyPressed(Qt::Key_Question, Qt::ShiftModifier);
    ASSERT_TRUE(session_.keyHintsShown());
    session_.keepKeyHints(false);
    EXPECT_FALSE(session_.keyHintsShown());
    EXPECT_FALSE(session_.keyHintsEnabled());
    // The choice is sent out once, with the new value, so that whoever owns the settings can store
    // it. The notice tells the user that ? still shows the hints for a while and where to turn
    // them on again.
    ASSERT_EQ(kept.count(), 1);
    EXPECT_FALSE(kept[0][0].toBool());
    EXPECT_EQ(notice(), QStringLiteral("已关闭快捷键提示 · 按 ? 临时显示，截图设置里可重新打开"));
}

TEST_F(SessionTest, RestoreBringsBackASelectionWithItsAnnotations)
{
    begin({QRect(0, 0, 800, 600)});
    drag(0, QPoint(100, 100), QPoint(300, 200));
    session_.annotation()->setTool(0);
    // With a tool on, a drag inside the selection draws a shape and leaves the selection alone, so
    // the saved state below holds the first drag's 201×101 and a document.
    drag(0, QPoint(150, 120), QPoint(250, 180));
    ASSERT_TRUE(session_.hasAnnotations());
    const CaptureSession::SelectionState state = session_.selectionState();
    ASSERT_TRUE(state.document.has_value());
    EXPECT_EQ(state.place.rect, QRect(100, 100, 201, 101));

    // Screen -1 with an empty rectangle clears the selection and the drawing. The state was copied
    // beforehand, so it survives this and can be put back.
    session_.restore({}, -1, QRect());
    EXPECT_FALSE(session_.hasSelection());
    EXPECT_FALSE(session_.hasAnnotations());
    session_.restore({}, state.place.screen, state.place.rect, state.document);
    EXPECT_EQ(session_.selection().rect, QRect(100, 100, 201, 101));
    EXPECT_EQ(session_.phase(), CapturePhase::Selected);
    EXPECT_TRUE(session_.hasAnnotations());
    // A rectangle outside the screen is not taken.
    session_.restore({}, 0, QRect(700, 500, 200, 200));
    // 700 + 200 and 500 + 200 both pass the screen's edges. The rectangle is refused as a whole,
    // not cut to fit, and the selection that stood before is gone too.
    EXPECT_FALSE(session_.hasSelection());
}

TEST(CaptureOutcome, NamesEveryAction)
{
    // Indexed by the number of the action, so the order has to match the enum. Several actions
    // share a word, and numbers outside 0 to 19 give "other".
    const char* words[] = {"copied", "saved", "cancelled", "pinned", "ocr", "ocr", "ocr", "ocr", "long", "qr", "delay",
        "copied_pinned", "record", "saved", "saved", "ocr", "formula", "hung", "saved", "ocr"};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Capture::outcomeName(i), QString::fromLatin1(words[i])) << i;
    EXPECT_EQ(Capture::outcomeName(20), QStringLiteral("other"));
    EXPECT_EQ(Capture::outcomeName(-1), QStringLiteral("other"));
}

TEST(CaptureScreenModel, ScaleLoupeWorkAreaAndPointer)
{
    CaptureScreen screen(0);
    screen.place(QRect(0, 0, 2560, 1440), 1.5, QSize(1707, 960));
    // The divisor is the logical size turned back into pixels: 1707 × 1.5 = 2560.5 rounds to 2561,
    // one more than the monitor has. Vertically 960 × 1.5 is exactly 1440.
    EXPECT_DOUBLE_EQ(screen.scaleX(), 1707.0 / 2561.0);
    EXPECT_DOUBLE_EQ(screen.scaleY(), 960.0 / 1440.0);

    screen.setWorkArea(QRect(5000, 5000, 10, 10));
    // A work area that does not touch the monitor is useless, so the whole monitor is used in its
    // place.
    EXPECT_EQ(screen.workArea(), QRect(0, 0, 2560, 1440));
    screen.setWorkArea(QRect(0, 40, 2560, 1400));
    EXPECT_EQ(screen.workArea(), QRect(0, 40, 2560, 1400));

    QImage picture(2560, 1440, QImage::Format_RGB32);
    picture.fill(0x102030);
    picture.setPixel(0, 0, 0xAABBCC);
    screen.setImage(picture);
    screen.setPointer(true, QPoint(0, 0), 2, 0, 0);
    const QImage loupe = screen.loupe();
    // The loupe has the pointer's pixel in its middle, (7, 7). With the pointer at (0, 0), the
    // cell (6, 6) stands for (-1, -1), outside the picture, and is opaque black.
    ASSERT_EQ(loupe.size(), QSize(15, 15));
    EXPECT_EQ(loupe.pixel(6, 6), 0xFF000000u);
    EXPECT_EQ(loupe.pixel(7, 7), 0xFFAABBCCu);
    EXPECT_EQ(screen.color(), QStringLiteral("#AABBCC"));

    QSignalSpy cursor(&screen, &CaptureScreen::cursorChanged);
    // Column 2560 is one past the last, so there is no colour to read, but the cursor still counts
    // as being on this screen.
    screen.setPointer(true, QPoint(2560, 5), 2, 0, 0);
    EXPECT_TRUE(screen.color().isEmpty());
    EXPECT_TRUE(screen.cursorHere());
    screen.setPointer(true, QPoint(2560, 5), 13, 0, 0);
    // Both calls since the spy was made are reported: the first brings a new position, the second
    // only a new shape at the same place.
    EXPECT_EQ(cursor.count(), 2);
    EXPECT_EQ(screen.cursorShape(), 13);
}

TEST(CapturePointerItem, DrawnCursorSizes)
{
    struct Case {
        int base;
        double dpr;
        QSize cross;
        QPoint hot;
    };
    // The pixmap is measured in device pixels and always has an odd side here, so there is a
    // middle pixel. The hot spot is in logical pixels: the middle of 47 is 23, and 23 / 1.5 = 15.3
    // gives 15. Extreme base sizes still give a usable cursor, 21 pixels for 0 and 161 for 300.
    const Case cases[] = {{48, 1.5, QSize(47, 47), QPoint(15, 15)}, {0, 1.0, QSize(21, 21), QPoint(10, 10)},
        {300, 1.0, QSize(161, 161), QPoint(80, 80)}};
    for (const Case& c : cases) {
        const QCursor cursor = CapturePointer::crossCursor(c.base, c.dpr);
        EXPECT_EQ(cursor.pixmap().size(), c.cross) << c.base;
        EXPECT_EQ(cursor.hotSpot(), c.hot) << c.base;
    }
    // A small brush gets crosshair arms, which make its cursor larger.
    const QSize armed = CapturePointer::brushCursor(32, 1.0, 10, Qt::red).pixmap().size();
    const QSize plain = CapturePointer::brushCursor(32, 1.0, 12, Qt::red).pixmap().size();
    EXPECT_GT(armed.width(), plain.width());

    CapturePointer item;
    item.setDpr(0);
    EXPECT_EQ(item.dpr(), 1.0);
    // NaN fails every ordered comparison, so a check such as value < 0 would let it through. It
    // has to end up as 0, just as a dpr of 0 ends up as 1.
    item.setBrushSize(std::nan(""));
    EXPECT_EQ(item.brushSize(), 0.0);
}

TEST(CaptureSave, FreeNameInTheFolderAndNoReportAfterTheCallerIsGone)
{
    QTemporaryDir folder;
    const QDateTime now = QDateTime::currentDateTime();
    // The default name comes from the time, and the save may run just after the second has
    // changed. With the names for now and for one second later both taken, either way the save
    // must fall back to the suffix _1.
    for (const QDateTime& t : {now, now.addSecs(1)}) {
        QFile taken(QDir(folder.path()).filePath(defaultFileName(t)));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    std::jthread worker;
    QObject context;
    QString path, error;
    int reports = 0;
    // An empty target means a default name in the folder given. The report comes through the event
    // loop, so the test has to wait with qWaitFor instead of blocking.
    saveImage(
        worker, &context, picture, {}, [&](const QString& p, const QString& e) { path = p, error = e, ++reports; },
        folder.path(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports == 1; }, 5000));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("_1.png"))) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), QSize(8, 6));

    // A second save waits for the first; its caller is gone when it ends.
    auto gone = std::make_unique<QObject>();
    const QString target = QDir(folder.path()).filePath(QStringLiteral("report.png"));
    saveImage(
        worker, gone.get(), picture, target, [&](const QString&, const QString&) { ++reports; }, {}, nullptr);
    // The caller goes before the event loop runs again, so a report already queued for it must be
    // dropped. After join the file is complete, and processEvents would deliver any report that
    // was still on its way.
    gone.reset();
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(QFileInfo::exists(target));

    // A path that cannot be written comes back as an error, not as success.
    saveImage(
        worker, &context, picture, QStringLiteral("/proc/nowhere/x.png"),
        [&](const QString& p, const QString& e) { path = p, error = e, ++reports; }, {}, nullptr);
    // The worker was joined above and is used again here. No directory can be made under /proc,
    // even by root, so the failure does not depend on who runs the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports == 2; }, 5000));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Qt reads the platform name when the application object is made, so it must be set before
    // that. The offscreen platform lets these tests run without a display, while cursors and
    // pixmaps still get the QGuiApplication they need.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
