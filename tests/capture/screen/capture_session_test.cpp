// The selection session, the screen models and the pixel items, driven in
// the pixels of made-up screens without any window.

#include "capture/screen/capture.h"
#include "capture/screen/capture_items.h"
#include "capture/screen/capture_save.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/screen/capture_util.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace qx::capture;

namespace {

struct Finished {
    int action = -1;
    int screen = -1;
    QRect rect;
    int count = 0;
};

// A session over screens of the given desktop rectangles, with the windows given.
struct Desk {
    void begin(const std::vector<QRect>& monitors, const std::vector<QRect>& windows = {}, double dpr = 1.0)
    {
        QList<CaptureScreen*> list;
        for (std::size_t i = 0; i < monitors.size(); ++i) {
            screens_.push_back(std::make_unique<CaptureScreen>(int(i)));
            CaptureScreen* s = screens_.back().get();
            s->place(monitors[i], dpr, (QSizeF(monitors[i].size()) / dpr).toSize());
            QImage picture(monitors[i].size(), QImage::Format_RGB32);
            picture.fill(QColor(10 * int(i), 20, 30));
            s->setImage(picture);
            list.append(s);
        }
        HoverSources sources;
        sources.windows = windows;
        sources.children
            = [this](std::size_t index) { return index < children_.size() ? children_[index] : std::vector<QRect>(); };
        QObject::connect(&session_, &CaptureSession::finished, [this](CaptureSession::Action a, int s, const QRect& r) {
            finished_ = {int(a), s, r, finished_.count + 1};
        });
        session_.begin(list, sources);
    }

    void drag(int screen, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        session_.pointerMoved(screen, from);
        session_.pointerPressed(screen, from, Qt::LeftButton, mods);
        session_.pointerMoved(screen, (from + to) / 2, mods);
        session_.pointerMoved(screen, to, mods);
        session_.pointerReleased(screen, to, Qt::LeftButton, mods);
    }

    QString notice() const
    {
        for (const auto& s : screens_) {
            if (!s->notice().isEmpty())
                return s->notice();
        }
        return {};
    }

    std::vector<std::unique_ptr<CaptureScreen>> screens_;
    std::vector<std::vector<QRect>> children_;
    CaptureSession session_;
    Finished finished_;
};

class SessionTest : public ::testing::Test, public Desk { };

TEST_F(SessionTest, HoverListsElementWindowAndScreenAndTheWheelStepsThrough)
{
    const QRect window(100, 100, 400, 300);
    children_ = {{QRect(120, 120, 50, 20), QRect(110, 110, 200, 100), QRect(130, 130, 50, 20)}};
    begin({QRect(0, 0, 1000, 800)}, {window});
    session_.pointerMoved(0, QPoint(140, 125));
    // Smallest first; equal areas keep the source's order.
    EXPECT_EQ(screens_[0]->hover(), QRect(120, 120, 50, 20));
    struct Step {
        int delta;
        QRect shown;
    };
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
    EXPECT_EQ(screens_[1]->hover(), QRect(-800, 0, 1600, 600));
    EXPECT_TRUE(screens_[1]->home());
    session_.pointerPressed(1, QPoint(10, 10), Qt::LeftButton);
    session_.pointerReleased(1, QPoint(10, 10), Qt::LeftButton);
    EXPECT_EQ(session_.selection(), (ScreenRect{CaptureScreen::spanning, QRect(0, 0, 1600, 600)}));

    Desk single;
    single.begin({QRect(0, 0, 800, 600)});
    single.session_.pointerMoved(0, QPoint(10, 10));
    single.session_.wheelAt(0, QPoint(10, 10), 120);
    EXPECT_EQ(single.screens_[0]->hover(), QRect(0, 0, 800, 600));
    EXPECT_EQ(single.session_.screenOf(CaptureScreen::spanning), nullptr);
}

TEST_F(SessionTest, SmallMovesStayAClickAtTheThreshold)
{
    // At dpr 1.5 the threshold is max(2, round(4.5)) = 5 pixels, counted |dx| + |dy|.
    begin({QRect(0, 0, 900, 600)}, {QRect(50, 50, 300, 200)}, 1.5);
    session_.pointerMoved(0, QPoint(100, 100));
    session_.pointerPressed(0, QPoint(100, 100), Qt::LeftButton);
    session_.pointerMoved(0, QPoint(102, 102));
    EXPECT_EQ(session_.phase(), CapturePhase::Pressed);
    session_.pointerMoved(0, QPoint(103, 102));
    EXPECT_EQ(session_.phase(), CapturePhase::Dragging);
    session_.pointerReleased(0, QPoint(103, 102), Qt::LeftButton);
    EXPECT_EQ(session_.selection().rect, QRect(QPoint(100, 100), QPoint(103, 102)));
}

TEST_F(SessionTest, DragAcrossMonitorsSpansAndShiftSquares)
{
    begin({QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)});
    session_.pointerPressed(0, QPoint(700, 100), Qt::LeftButton);
    session_.pointerMoved(0, QPoint(900, 200));
    EXPECT_EQ(session_.selection(), (ScreenRect{CaptureScreen::spanning, QRect(QPoint(700, 100), QPoint(900, 200))}));
    EXPECT_EQ(session_.homeScreenOf(session_.selection()), 1);
    session_.pointerReleased(0, QPoint(900, 200), Qt::LeftButton);
    const QImage desktop = session_.desktopPicture();
    EXPECT_EQ(desktop.size(), QSize(1600, 600));
    EXPECT_EQ(desktop.pixel(1000, 10), screens_[1]->image().pixel(200, 10));

    session_.pointerPressed(0, QPoint(10, 10), Qt::LeftButton);
    session_.keyPressed(Qt::Key_Escape, 0);
    EXPECT_EQ(session_.phase(), CapturePhase::Selected) << "Back from a press restores the standing selection";
    session_.pointerReleased(0, QPoint(10, 10), Qt::LeftButton);
    drag(0, QPoint(100, 100), QPoint(300, 160), Qt::ShiftModifier);
    EXPECT_EQ(session_.selection().rect.width(), session_.selection().rect.height());
}

TEST_F(SessionTest, BackGoesOneStageAtATime)
{
    begin({QRect(0, 0, 800, 600)});
    drag(0, QPoint(100, 100), QPoint(300, 200));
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
    for (const Case& c : cases) {
        Desk t;
        t.begin({QRect(0, 0, 800, 600)});
        t.session_.setPinAfterCopy(c.pinAfterCopy);
        t.session_.setSaveDirect(c.saveDirect);
        t.session_.selectRect(c.selection);
        t.session_.act(c.action);
        if (c.finishedAs < 0) {
            EXPECT_EQ(t.finished_.count, 0) << c.name;
            EXPECT_EQ(t.notice(), QString::fromUtf8(c.notice)) << c.name;
        } else {
            EXPECT_EQ(t.finished_.action, c.finishedAs) << c.name;
            EXPECT_EQ(t.finished_.rect, c.selection) << c.name;
        }
    }
}

TEST_F(SessionTest, EnterWhileHoveringCopiesTheWindowUnderThePointer)
{
    begin({QRect(0, 0, 800, 600)}, {QRect(50, 60, 200, 100)});
    session_.pointerMoved(0, QPoint(100, 100));
    EXPECT_TRUE(session_.keyPressed(Qt::Key_Enter, 0));
    EXPECT_EQ(finished_.action, CaptureSession::Copy);
    EXPECT_EQ(finished_.rect, QRect(50, 60, 200, 100));
    EXPECT_EQ(session_.selectionHistory().value(0), QRect(50, 60, 200, 100));
}

TEST_F(SessionTest, KeysDuringAGestureAndRepeatedKeys)
{
    begin({QRect(0, 0, 800, 600)});
    session_.pointerPressed(0, QPoint(100, 100), Qt::LeftButton);
    session_.pointerMoved(0, QPoint(200, 200));
    ASSERT_EQ(session_.phase(), CapturePhase::Dragging);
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
    session_.keyPressed(Qt::Key_Shift, Qt::ShiftModifier);
    session_.keyReleased(Qt::Key_Shift);
    EXPECT_EQ(session_.colorFormat(), ColorFormat::HexBare);
    EXPECT_EQ(screens_[0]->flash(), QStringLiteral("颜色格式：HEX 不带 #"));
    EXPECT_EQ(screens_[0]->colorText(), colorText(screens_[0]->image().pixel(10, 10), ColorFormat::HexBare));
    // Shift used with another key does not switch.
    session_.keyPressed(Qt::Key_Shift, Qt::ShiftModifier);
    session_.keyPressed(Qt::Key_Right, Qt::ShiftModifier);
    session_.keyReleased(Qt::Key_Shift);
    EXPECT_EQ(formats.count(), 1);
}

TEST_F(SessionTest, TheLastToolComesBackOnTheNextSelection)
{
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
    EXPECT_EQ(session_.annotation()->tool(), 1);
    EXPECT_EQ(session_.lastToolName(), ellipse);

    // A tool put on by itself, with nothing drawn, does not hold Esc back.
    Desk next;
    next.session_.setRememberLastTool(true);
    next.session_.setLastTool(ellipse);
    next.begin({QRect(0, 0, 800, 600)});
    next.drag(0, QPoint(100, 100), QPoint(300, 200));
    ASSERT_EQ(next.session_.annotation()->tool(), 1);
    next.session_.keyPressed(Qt::Key_Escape, 0);
    EXPECT_EQ(next.finished_.action, CaptureSession::Cancel);
    EXPECT_EQ(next.finished_.count, 1);
}

TEST(CaptureOutcome, NamesEveryAction)
{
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
    EXPECT_DOUBLE_EQ(screen.scaleX(), 1707.0 / 2561.0);
    EXPECT_DOUBLE_EQ(screen.scaleY(), 960.0 / 1440.0);

    screen.setWorkArea(QRect(5000, 5000, 10, 10));
    EXPECT_EQ(screen.workArea(), QRect(0, 0, 2560, 1440));
    screen.setWorkArea(QRect(0, 40, 2560, 1400));
    EXPECT_EQ(screen.workArea(), QRect(0, 40, 2560, 1400));

    QImage picture(2560, 1440, QImage::Format_RGB32);
    picture.fill(0x102030);
    picture.setPixel(0, 0, 0xAABBCC);
    screen.setImage(picture);
    screen.setPointer(true, QPoint(0, 0), 2, 0, 0);
    const QImage loupe = screen.loupe();
    ASSERT_EQ(loupe.size(), QSize(15, 15));
    EXPECT_EQ(loupe.pixel(6, 6), 0xFF000000u);
    EXPECT_EQ(loupe.pixel(7, 7), 0xFFAABBCCu);
    EXPECT_EQ(screen.color(), QStringLiteral("#AABBCC"));

    QSignalSpy cursor(&screen, &CaptureScreen::cursorChanged);
    screen.setPointer(true, QPoint(2560, 5), 2, 0, 0);
    EXPECT_TRUE(screen.color().isEmpty());
    EXPECT_TRUE(screen.cursorHere());
    screen.setPointer(true, QPoint(2560, 5), 13, 0, 0);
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
    item.setBrushSize(std::nan(""));
    EXPECT_EQ(item.brushSize(), 0.0);
}

TEST(CaptureSave, FreeNameInTheFolderAndNoReportAfterTheCallerIsGone)
{
    QTemporaryDir folder;
    const QDateTime now = QDateTime::currentDateTime();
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
    gone.reset();
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(QFileInfo::exists(target));

    // A path that cannot be written comes back as an error, not as success.
    saveImage(
        worker, &context, picture, QStringLiteral("/proc/nowhere/x.png"),
        [&](const QString& p, const QString& e) { path = p, error = e, ++reports; }, {}, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports == 2; }, 5000));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
