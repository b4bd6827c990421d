// The capture as a person uses it: the real controller and overlay on the
// test's own X server, driven by synthetic pointer and key input.

#include "capture/screen/capture_screen.h"
#include "capture/settings/event_log.h"
#include "qx/platform/input_grab.h"
#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/x_display.h"
#include "tests/capture/stores/save_picker.h"
#include "tests/capture/uikit/xtest_keys.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace capture_test;
using qx::capture::CapturePhase;
using qx::capture::CaptureScreen;
using qx::capture::testing::typeAndAccept;
using qx::capture::testing::whenPickerShown;
using qx::platform::click;
using qx::platform::drag;
using qx::platform::movePointer;
using qx::platform::PointerButton;
using qx::platform::pressButton;
using screen_test::XDisplay;

namespace {

// Drives the real capture with synthetic input on an X server and checks what comes out: pictures,
// colours, files, log events and notices. The fixture paints a desktop of known colours, so that a
// copied picture can be checked pixel by pixel against painted(). Input reaches the overlay
// through the server and takes effect later, so the tests poll with waitFor for a phase, a
// selection or a callback count before the next step. Results arrive in driver_.seen, and waitIdle
// must pass before a test starts another capture.
const QRect leftHalf(0, 0, 960, 1080);
const QRect rightHalf(960, 0, 960, 1080);
// Lies inside leftHalf and covers x 100 to 139 and y 100 to 129.
const QRect block(100, 100, 40, 30);

QRgb painted(const QPoint& p)
{
    // The block is tested first because leftHalf contains it too, and SetUp lists it last. A point
    // outside both gets the right half's colour, even one beyond the desktop.
    if (block.contains(p))
        return 0xFF00FF00u;
    return leftHalf.contains(p) ? 0xFF336699u : 0xFFCC5500u;
}

// True when every pixel of the picture is the painted colour of its place.
bool showsDesktop(const QImage& picture, const QPoint& origin)
{
    // An empty picture has no pixel to fail on and passes, so callers check the size as well.
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The alpha bits are forced on so that formats with and without alpha compare alike.
            // Pixel (0, 0) of the picture stands for the desktop point origin.
            if ((picture.pixel(x, y) | 0xFF000000u) != painted(origin + QPoint(x, y)))
                return false;
        }
    }
    return true;
}

// Names the review pictures by scale, so that runs at different scales keep apart: an unset factor
// or "1" gives "1x", and "1.5" gives "1.5x".
QString scaleTag()
{
    const QString factor = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    return factor == QLatin1String("1") ? QStringLiteral("1x") : factor + QStringLiteral("x");
}

// Gives each test a freshly painted desktop, the pointer parked at (700, 700) away from the block,
// and a driver for the capture. A test that opens windows on the server adds them to windows_ and
// TearDown destroys them, also when a failed ASSERT left the test early.
class CaptureOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        display_.paintRoot({{leftHalf, 0x336699}, {rightHalf, 0xCC5500}, {block, 0x00FF00}});
        movePointer({700, 700});
    }
    void TearDown() override
    {
        for (xcb_window_t w : windows_)
            display_.destroy(w);
    }

    // The session's selection in desktop pixels.
    QRect selectedGlobal() const
    {
        // Selections are kept relative to their screen, and toGlobal brings them to the desktop.
        // Without a selection the result is an empty rectangle, so a wait for an expected one
        // simply goes on.
        CaptureSession& s = driver_.capture->session();
        return s.hasSelection() ? s.toGlobal(s.selection().screen, s.selection().rect) : QRect();
    }

    // Declared before the driver and so destroyed after it: the connection outlives the capture,
    // and it is still open when TearDown destroys the windows.
    XDisplay display_;
    std::vector<xcb_window_t> windows_;
    CaptureDriver driver_;
};

TEST_F(CaptureOverlayTest, DragAndEnterCopiesTheDraggedPixels)
{
    ASSERT_TRUE(driver_.startAndWait());
    ASSERT_EQ(driver_.overlays().size(), 1);
    QQuickWindow* overlay = driver_.overlays().first();
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("idle-%1").arg(scaleTag()));

    // The server remembers which buttons are down. Releasing first makes sure the press below is a
    // real change, whatever state the button was in.
    ASSERT_EQ(pressButton(PointerButton::Left, false), qx::platform::error::success);
    ASSERT_EQ(movePointer({100, 100}), qx::platform::error::success);
    ASSERT_EQ(pressButton(PointerButton::Left, true), qx::platform::error::success);
    ASSERT_EQ(movePointer({250, 200}), qx::platform::error::success);
    ASSERT_EQ(movePointer({400, 300}), qx::platform::error::success);
    // The button is still held here. Waiting for the corner as well as the phase makes sure the
    // last move has arrived before the review picture is taken.
    ASSERT_TRUE(driver_.waitFor([&] {
        return driver_.capture->session().phase() == CapturePhase::Dragging
            && selectedGlobal().bottomRight() == QPoint(400, 300);
    }));
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("selecting-%1").arg(scaleTag()));
    ASSERT_EQ(pressButton(PointerButton::Left, false), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.capture->session().phase() == CapturePhase::Selected; }));
    // Both corners belong to the rectangle, so it is 301 by 201 pixels, the size expected of the
    // copy below.
    EXPECT_EQ(selectedGlobal(), QRect(QPoint(100, 100), QPoint(400, 300)));
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("selected-%1").arg(scaleTag()));
    QQuickItem* toolbar = CaptureDriver::item(overlay, QStringLiteral("captureToolbar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_TRUE(toolbar->isVisible());

    driver_.key(XK_Return);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    EXPECT_EQ(driver_.seen.copied.size(), QSize(301, 201));
    // The block's corner is the selection's corner, so a copy shifted by even one pixel would put
    // green in the wrong place and fail.
    EXPECT_TRUE(showsDesktop(driver_.seen.copied, QPoint(100, 100)));
    ASSERT_EQ(driver_.seen.taken.size(), 1);
    EXPECT_EQ(driver_.seen.taken.first().position, QPoint(100, 100));
    EXPECT_FALSE(driver_.seen.taken.first().id.isEmpty());
    EXPECT_TRUE(driver_.waitIdle());
    EXPECT_EQ(driver_.seen.ended, 1);
    EXPECT_TRUE(driver_.overlays().isEmpty());
}

TEST_F(CaptureOverlayTest, RecordHandsTheSelectionToTheRecorderOnceTheOverlaysAreHidden)
{
    ASSERT_TRUE(driver_.startAndWait());
    ASSERT_EQ(pressButton(PointerButton::Left, false), qx::platform::error::success);
    ASSERT_EQ(movePointer({100, 100}), qx::platform::error::success);
    ASSERT_EQ(pressButton(PointerButton::Left, true), qx::platform::error::success);
    ASSERT_EQ(movePointer({250, 200}), qx::platform::error::success);
    ASSERT_EQ(movePointer({400, 300}), qx::platform::error::success);
    ASSERT_EQ(pressButton(PointerButton::Left, false), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.capture->session().phase() == CapturePhase::Selected; }));

    // Starts the action on the session itself, without a click on the toolbar; the capture then
    // has to finish before the panel is looked for.
    driver_.capture->session().act(CaptureSession::Record);
    ASSERT_TRUE(driver_.waitIdle());
    QWindow* panel = nullptr;
    // The panel may come up after the capture is idle, so the list of windows is searched anew at
    // each poll.
    ASSERT_TRUE(driver_.waitFor([&] {
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->objectName() == QStringLiteral("RecordingPanel") && w->isVisible())
                panel = w;
        }
        return panel != nullptr;
    }));
    EXPECT_EQ(driver_.seen.recorderAsked, 1);
    EXPECT_TRUE(driver_.overlays().isEmpty());
    EXPECT_EQ(driver_.seen.copies, 0);
    // The panel stands beside the region it records, never over it (desktop pixels).
    const QRect frame = panel->frameGeometry();
    // Qt gives the frame in device-independent units while the selection is in desktop pixels. At
    // a ratio of 2, a panel at x 210 stands at pixel 420, to the right of the selection's edge at
    // 400.
    const double dpr = panel->devicePixelRatio();
    const QRect panelPixels(QPoint(qRound(frame.x() * dpr), qRound(frame.y() * dpr)),
        QSize(qRound(frame.width() * dpr), qRound(frame.height() * dpr)));
    EXPECT_FALSE(panelPixels.intersects(QRect(QPoint(100, 100), QPoint(400, 300))));
}

TEST_F(CaptureOverlayTest, HoverAndMagnifierShowOverTheFrozenPicture)
{
    const xcb_window_t window = display_.window(QRect(500, 400, 300, 200));
    windows_.push_back(window);
    // The pointer is over the window before the start; the move to (610, 455) afterwards gives the
    // overlay a pointer event of its own.
    movePointer({600, 450});
    ASSERT_TRUE(driver_.startAndWait());
    QQuickWindow* overlay = driver_.overlays().first();
    // The test window covers what was painted, but the overlay shows what was grabbed.
    CaptureScreen* screen = driver_.capture->session().screenOf(0);
    ASSERT_NE(screen, nullptr);
    movePointer({610, 455});
    ASSERT_TRUE(driver_.waitFor([&] {
        return screen->hover() == QRect(500, 400, 300, 200) && screen->magnifierShown()
            && screen->cursor() == QPoint(610, 455);
    }));
    // The root under this point is painted #336699, so the grey can only come from the window in
    // the grabbed picture.
    EXPECT_EQ(screen->color(), QStringLiteral("#808080"));
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("hover-%1").arg(scaleTag()));
    // This point is inside the green block and outside the window, so the colour must change with
    // the move.
    movePointer({130, 110});
    ASSERT_TRUE(driver_.waitFor([&] { return screen->color() == QStringLiteral("#00FF00"); }));
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("magnifier-%1").arg(scaleTag()));
    // C copies the colour under the magnifier and ends the capture.
    driver_.key(XK_c);
    ASSERT_TRUE(driver_.waitFor([&] { return !driver_.seen.colors.isEmpty(); }));
    EXPECT_EQ(driver_.seen.colors.first(), QStringLiteral("#00FF00"));
    EXPECT_TRUE(driver_.waitIdle());
}

TEST_F(CaptureOverlayTest, HoverFindsABoxDrawnInThePicture)
{
    // A framed panel on the desktop, with no window of its own.
    const QRect panel(1200, 200, 400, 300);
    // The panel is drawn as a dark rectangle with a light one two pixels smaller on each side,
    // which leaves a two-pixel frame. The green block is not painted this time.
    display_.paintRoot(
        {{leftHalf, 0x336699}, {rightHalf, 0xCC5500}, {panel, 0x202020}, {panel.adjusted(2, 2, -2, -2), 0xF0F0F0}});
    movePointer({1400, 350});
    ASSERT_TRUE(driver_.startAndWait());
    CaptureScreen* screen = driver_.capture->session().screenOf(0);
    movePointer({1401, 351});
    EXPECT_TRUE(driver_.waitFor(
        [&] {
            // The two sizes are equal only if the hover lies wholly inside the panel, which rules
            // out the full screen. The width rules out an empty hover or a small box. The outer
            // edge (400 wide) and the inner one (396 wide) both pass.
            return screen->hover().intersected(panel).size() == screen->hover().size()
                && screen->hover().width() >= 300;
        },
        5000))
        << screen->hover().x() << "," << screen->hover().y() << " " << screen->hover().width() << "x"
        << screen->hover().height();
}

TEST_F(CaptureOverlayTest, ClickSelectsTheWindowFrameUnderThePointer)
{
    const QRect frame(300, 250, 420, 310);
    windows_.push_back(display_.window(frame));
    ASSERT_TRUE(driver_.startAndWait());
    // The press and release happen at one place, so there is no drag, and the window under the
    // pointer becomes the selection.
    ASSERT_EQ(click({400, 300}), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.capture->session().phase() == CapturePhase::Selected; }));
    EXPECT_EQ(selectedGlobal(), frame);
    driver_.key(XK_Return);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    EXPECT_EQ(driver_.seen.copied.size(), frame.size());
}

TEST_F(CaptureOverlayTest, EscBacksOutStageByStageThenCancels)
{
    qx::diagnostics::open(QString());
    QTemporaryDir data;
    // Sends the event log to a temporary folder, where the test reads it back after the capture.
    qx::diagnostics::open(data.path());
    ASSERT_TRUE(driver_.startAndWait());
    CaptureSession& session = driver_.capture->session();

    // Esc during a drag drops the dragged rectangle and goes back to hovering.
    movePointer({200, 200});
    pressButton(PointerButton::Left, true);
    movePointer({300, 260});
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Dragging; }));
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Hover; }));
    EXPECT_FALSE(session.hasSelection());
    EXPECT_EQ(driver_.capture->state(), Capture::Shown);
    // Esc ended the drag with the button still down. It has to come up before the next drag can
    // press it again.
    pressButton(PointerButton::Left, false);

    // A right click on a selection only clears it, with the notice.
    drag({200, 200}, {320, 280});
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Selected; }));
    // The click is inside the selection made just above, which spans 200 to 320 by 200 to 280.
    click({250, 250}, PointerButton::Right);
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Hover; }));
    EXPECT_EQ(session.screenOf(0)->notice(), QStringLiteral("已取消选区 · 再点一次右键退出截图"));

    // Esc while hovering ends the capture as cancelled.
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitIdle());
    EXPECT_EQ(driver_.seen.copies, 0);
    EXPECT_TRUE(driver_.seen.taken.isEmpty());

    // The events must be on disk before the file is read.
    ASSERT_TRUE(qx::diagnostics::flush(5000));
    QFile log(QDir(data.path()).filePath(QStringLiteral("diagnostics/events.jsonl")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QJsonObject details;
    // The file holds one JSON object to a line. The empty piece after the last line break parses
    // to an empty object and is passed over; if there are several capture events, the last one
    // counts.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")).toString() == QStringLiteral("capture"))
            details = event.value(QStringLiteral("details")).toObject();
    }
    // Only the presence of these keys is checked, whatever their values; a few values are checked
    // after the loop.
    const QStringList keys{"overlay_up_ms", "grab_ms", "begun_ms", "shown_ms", "page_faults", "refresh_hz", "graphics",
        "presented", "monitors", "dpr", "overlays_made", "graphics_made", "wgc", "hdr", "magnifier", "windows_only",
        "copy_on_select", "smart_prescan", "first_since_start", "seconds_since_start", "seconds_since_last_capture",
        "session_ms", "outcome", "selection", "stalls", "pointer", "cursor_shown", "vblank_gap_max_ms",
        "dwm_gap_max_ms"};
    for (const QString& key : keys)
        EXPECT_TRUE(details.contains(key)) << key.toStdString();
    EXPECT_EQ(details.value(QStringLiteral("outcome")).toString(), QStringLiteral("cancelled"));
    // A missing key would also read as an empty string, which is why the loop above checks that it
    // is there.
    EXPECT_EQ(details.value(QStringLiteral("selection")).toString(), QString());
    EXPECT_EQ(details.value(QStringLiteral("monitors")).toInt(), 1);
    EXPECT_GE(details.value(QStringLiteral("overlay_up_ms")).toInt(), 0);
    qx::diagnostics::open(QString());
}

TEST_F(CaptureOverlayTest, KeysAndWheelChangeTheSelection)
{
    const QRect frame(300, 250, 420, 310);
    windows_.push_back(display_.window(frame));
    // Puts the pointer over the window before the start, so the hover has the window's frame to
    // find.
    movePointer({400, 300});
    ASSERT_TRUE(driver_.startAndWait());
    CaptureSession& session = driver_.capture->session();
    CaptureScreen* screen = session.screenOf(0);
    ASSERT_TRUE(driver_.waitFor([&] { return screen->hover() == frame; }));

    // The wheel away from the user steps out to the screen; towards, back in.
    qx::platform::turnWheel(qx::platform::WheelDirection::Up, 1);
    // One notch takes the hover from the window to the whole 1920 by 1080 screen, and one notch
    // the other way brings the same frame back.
    ASSERT_TRUE(driver_.waitFor([&] { return screen->hover() == QRect(0, 0, 1920, 1080); }));
    qx::platform::turnWheel(qx::platform::WheelDirection::Down, 1);
    ASSERT_TRUE(driver_.waitFor([&] { return screen->hover() == frame; }));

    // Tab hovers windows only, and says so.
    driver_.key(XK_Tab);
    ASSERT_TRUE(driver_.waitFor([&] { return session.windowsOnly(); }));
    EXPECT_EQ(screen->notice(), QStringLiteral("只检测窗口 · Tab 切换"));
    driver_.key(XK_Tab);
    ASSERT_TRUE(driver_.waitFor([&] { return !session.windowsOnly(); }));

    // WASD moves the pointer a pixel at a time.
    driver_.key(XK_d);
    // The pointer's place is asked of the server, so this shows that the real pointer moved, from
    // x 400 to 401, and not just the magnifier.
    ASSERT_TRUE(driver_.waitFor([&] { return qx::platform::queryPointer()->position == ScreenPoint{401, 300}; }));
    driver_.key(XK_s);
    ASSERT_TRUE(driver_.waitFor([&] { return qx::platform::queryPointer()->position == ScreenPoint{401, 301}; }));

    // With a selection the arrows move it, and with Shift they resize it.
    click({401, 301});
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Selected; }));
    ASSERT_EQ(selectedGlobal(), frame);
    driver_.key(XK_Right);
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == frame.translated(1, 0); }));
    driver_.key(XK_Up);
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == frame.translated(1, -1); }));
    ASSERT_TRUE(pressChord({QStringLiteral("Shift_L"), QStringLiteral("Right")}));
    // Shift+Right moves only the right edge: the width goes from 420 to 421 while the left edge
    // and the height stay, which gives the 421 by 310 copy below.
    ASSERT_TRUE(driver_.waitFor([&] { return selectedGlobal() == frame.translated(1, -1).adjusted(0, 0, 1, 0); }));

    // Ctrl+C copies the selection.
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("c")}));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    EXPECT_EQ(driver_.seen.copied.size(), QSize(421, 310));
}

TEST_F(CaptureOverlayTest, CtrlSOpensTheSaveDialogAndCancellingKeepsTheCapture)
{
    ASSERT_TRUE(driver_.startAndWait());
    CaptureSession& session = driver_.capture->session();
    drag({100, 100}, {300, 200});
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Selected; }));
    const QRect before = selectedGlobal();

    // The dialog runs its own loop: a timer finds it there and cancels it.
    QString title;
    // The handler must be in place before the keys are sent, because the dialog's loop keeps
    // control until the dialog closes.
    whenPickerShown([&](QFileDialog* picker) {
        title = picker->windowTitle();
        EXPECT_EQ(driver_.capture->state(), Capture::InDialog);
        picker->reject();
    });
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("s")}));
    // The title doubles as the sign that the handler has run. It is cleared further down so that
    // it can serve the second dialog too.
    ASSERT_TRUE(driver_.waitFor([&] { return !title.isEmpty(); }));
    EXPECT_EQ(title, QStringLiteral("保存截图"));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.capture->state() == Capture::Shown; }));
    // A cancelled dialog must give back the overlay with the selection untouched and nothing
    // saved.
    EXPECT_EQ(selectedGlobal(), before);
    EXPECT_EQ(driver_.seen.saves, 0);

    // The save menu's PDF item asks again, for a PDF; the proposed name is
    // saved in the screenshot folder, where the dialog opens (the Pictures
    // folder is the test's own).
    title.clear();
    whenPickerShown([&](QFileDialog* picker) {
        title = picker->windowTitle();
        // Takes the name the dialog proposes and types it back unchanged, so the checks on the
        // saved file also cover the proposed name and folder.
        typeAndAccept(picker, picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text());
    });
    QQuickWindow* overlay = driver_.overlays().first();
    // Clicks an overlay item by name with the real pointer. It waits until the item is visible and
    // has a width, since the menu's item can be clicked only once the button has opened the menu.
    // An ASSERT in here leaves just the lambda, not the test.
    const auto clickItem = [&](const QString& name) {
        QQuickItem* item = nullptr;
        ASSERT_TRUE(driver_.waitFor([&] {
            item = CaptureDriver::item(overlay, name);
            return item && item->isVisible() && item->width() > 0;
        })) << name.toStdString();
        const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        // mapToGlobal answers in device-independent units and click takes desktop pixels: at a
        // ratio of 1.5 a centre at x 200 is clicked at 300.
        const double dpr = overlay->devicePixelRatio();
        ASSERT_EQ(click({int(centre.x() * dpr), int(centre.y() * dpr)}), qx::platform::error::success);
    };
    clickItem(QStringLiteral("captureSaveMenuButton"));
    clickItem(QStringLiteral("captureSavePdfItem"));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.saves == 1; }));
    EXPECT_EQ(title, QStringLiteral("保存为 PDF"));
    EXPECT_EQ(driver_.seen.saveError, QString());
    const QFileInfo saved(driver_.seen.savedPath);
    EXPECT_EQ(saved.absolutePath(), QDir(QDir::homePath()).filePath(QStringLiteral("Pictures/Screenshots")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quillet_\\d{8}_\\d{6}\\.pdf$")).match(saved.fileName()).hasMatch())
        << saved.fileName().toStdString();
    QFile pdf(saved.absoluteFilePath());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with these bytes, so a picture merely named .pdf would fail.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_TRUE(driver_.waitIdle());
}

TEST_F(CaptureOverlayTest, CaptureNowCopiesOrSavesTheScreenWithoutShowingTheOverlay)
{
    // With 2 the whole screen is taken; with 1, further down, the front window.
    driver_.capture->captureNow(2, QStringLiteral("copy"));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    EXPECT_EQ(driver_.seen.copied.size(), QSize(1920, 1080));
    // The cut runs from (90, 90) to (149, 139) and so shows the green block with ten pixels of the
    // left half on each side of it.
    EXPECT_TRUE(showsDesktop(driver_.seen.copied.copy(QRect(90, 90, 60, 50)), QPoint(90, 90)));
    ASSERT_TRUE(driver_.waitIdle());
    EXPECT_EQ(driver_.seen.shown, 0);
    // The window asked for: the front window that is not a panel or the desktop.
    const QRect frame(200, 200, 400, 300);
    windows_.push_back(display_.window(frame));
    // Made after the other window and marked as a dock, so that the capture must pass over it to
    // find the right one.
    const xcb_window_t panel = display_.window(QRect(0, 0, 1920, 30));
    windows_.push_back(panel);
    display_.setProperty(panel, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {display_.atom("_NET_WM_WINDOW_TYPE_DOCK")});
    driver_.capture->captureNow(1, QStringLiteral("copy"));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 2; }));
    EXPECT_EQ(driver_.seen.copied.size(), frame.size());
    ASSERT_TRUE(driver_.waitIdle());
    // Any other word only selects.
    driver_.capture->captureNow(2, QStringLiteral("Copy"));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.shown == 1; }));
    EXPECT_EQ(selectedGlobal(), QRect(0, 0, 1920, 1080));
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitIdle());
    EXPECT_EQ(driver_.seen.copies, 2);

    QTemporaryDir folder;
    driver_.saveFolder = folder.path();
    // A name already taken gets the next suffix.
    const QDateTime now = QDateTime::currentDateTime();
    // The name carries the time to the second, and the clock may tick on before the save. Files
    // for this second and the next are made, so the save meets a taken name in either.
    for (const QDateTime& t : {now, now.addSecs(1)}) {
        QFile taken(QDir(folder.path()).filePath(qx::capture::defaultFileName(t)));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    driver_.capture->captureNow(2, QStringLiteral("save"));
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.saves == 1; }));
    EXPECT_EQ(driver_.seen.saveError, QString());
    const QFileInfo saved(driver_.seen.savedPath);
    EXPECT_EQ(saved.absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Quillet_\\d{8}_\\d{6}_1\\.png$")).match(saved.fileName()).hasMatch())
        << saved.fileName().toStdString();
    const QImage written(saved.absoluteFilePath());
    EXPECT_EQ(written.size(), QSize(1920, 1080));
    // The point (110, 110) is in the green block, so the saved file holds the desktop and not just
    // a picture of the right size.
    EXPECT_EQ(written.pixel(110, 110) | 0xFF000000u, 0xFF00FF00u);
    // Still the one showing from the "Copy" request: saving did not bring up the overlay.
    EXPECT_EQ(driver_.seen.shown, 1);
}

TEST_F(CaptureOverlayTest, AnnotationsDrawnOnTheSelectionGoIntoTheCopy)
{
    ASSERT_TRUE(driver_.startAndWait());
    CaptureSession& session = driver_.capture->session();
    QQuickWindow* overlay = driver_.overlays().first();
    drag({500, 400}, {800, 600});
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Selected; }));
    // 1 takes the rectangle tool; a drag inside the selection draws one.
    driver_.key(XK_1);
    // Tool 0 is the rectangle, and -1, checked further down, means that no tool is taken.
    ASSERT_TRUE(driver_.waitFor([&] { return session.annotation()->tool() == 0; }));
    drag({560, 450}, {700, 540});
    // The drag must leave the selection itself as it was: the phase comes back to Selected, now
    // with an annotation.
    ASSERT_TRUE(driver_.waitFor([&] { return session.hasAnnotations() && session.phase() == CapturePhase::Selected; }));
    driver_.settle();
    CaptureDriver::review(overlay, QStringLiteral("annotated-%1").arg(scaleTag()));

    // Esc first drops the tool; then it abandons the annotations, which Ctrl+Z brings back.
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitFor([&] { return session.annotation()->tool() == -1; }));
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Hover; }));
    EXPECT_EQ(session.screenOf(0)->notice(), QStringLiteral("已放弃这次的标注 · Ctrl+Z 恢复"));
    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("z")}));
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Selected; }));
    EXPECT_EQ(selectedGlobal(), QRect(QPoint(500, 400), QPoint(800, 600)));
    EXPECT_TRUE(session.hasAnnotations());

    driver_.key(XK_Return);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.copies == 1; }));
    EXPECT_EQ(driver_.seen.copied.size(), QSize(301, 201));
    // The drawn rectangle has to differ from the painted desktop somewhere in the copy.
    EXPECT_FALSE(showsDesktop(driver_.seen.copied, QPoint(500, 400)));
    // This corner covers desktop x 500 to 539 and y 400 to 439, clear of the rectangle that starts
    // at (560, 450), so it must be unchanged.
    EXPECT_TRUE(showsDesktop(driver_.seen.copied.copy(0, 0, 40, 40), QPoint(500, 400)));
    EXPECT_FALSE(driver_.seen.project.isEmpty());
    // value(0) gives a default entry if nothing was taken, so the check fails instead of reading
    // past the end of the list.
    EXPECT_EQ(driver_.seen.taken.value(0).project, driver_.seen.project);
}

TEST_F(CaptureOverlayTest, HotkeysDuringACaptureFollowTheirDecisionTables)
{
    Capture& capture = *driver_.capture;
    CaptureSession& session = capture.session();
    // The answer tells the caller whether the capture has dealt with the key: false while idle,
    // true below, where there is a selection to pin.
    EXPECT_FALSE(capture.pinKey()) << "idle: the shell pins on its own";

    // The same quick hotkey twice cancels.
    capture.captureCopy();
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.seen.shown == 1; }));
    EXPECT_TRUE(session.quickPicking());
    EXPECT_EQ(session.screenOf(0)->notice(), QStringLiteral("截图并复制：拖选区域，或单击窗口 · Esc 取消"));
    // Recognising text during capture-and-copy retargets it.
    capture.recognize(0);
    EXPECT_TRUE(session.ocrOnly());
    EXPECT_EQ(session.screenOf(0)->notice(), QStringLiteral("识别文字：拖选区域，或单击窗口 · Esc 取消"));
    capture.recognize(0);
    ASSERT_TRUE(driver_.waitIdle());
    EXPECT_EQ(driver_.seen.copies, 0);

    // During a plain capture: recognition does nothing, capture-and-pin with a selection pins at once.
    ASSERT_TRUE(driver_.startAndWait());
    capture.recognize(2);
    // A capture started the plain way must not turn into a quick pick halfway.
    EXPECT_FALSE(session.quickPicking());
    drag({100, 100}, {200, 180});
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == CapturePhase::Selected; }));
    EXPECT_TRUE(capture.pinKey());
    ASSERT_TRUE(driver_.waitIdle());
    ASSERT_EQ(driver_.seen.taken.size(), 1);
    // The dragged corners count too: 200 - 100 + 1 by 180 - 100 + 1.
    EXPECT_EQ(driver_.seen.taken.first().picture.size(), QSize(101, 81));
    EXPECT_EQ(driver_.seen.taken.first().pin, nullptr) << "no pin manager: no pin";

    // The capture hotkey while the overlay is up cancels.
    ASSERT_TRUE(driver_.startAndWait());
    capture.toggle();
    ASSERT_TRUE(driver_.waitIdle());
    // Still the one picture from before: the cancelled capture added none.
    EXPECT_EQ(driver_.seen.taken.size(), 1);
}

// A grab of the keyboard by another client, kept; its status (0 success, 1 already grabbed).
int grabKeyboardElsewhere(XDisplay& display)
{
    // The grab belongs to the display's own connection, which the server sees as a client apart
    // from the application. It lasts until it is released or that connection closes.
    auto* reply = xcb_grab_keyboard_reply(display.connection(),
        xcb_grab_keyboard(
            display.connection(), 1, display.root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    // No reply at all gives -1, which is none of the server's status codes. The reply is allocated
    // by xcb and must be freed by the caller.
    const int status = reply ? reply->status : -1;
    std::free(reply);
    return status;
}

void ungrabKeyboardElsewhere(XDisplay& display)
{
    // This request has no reply to wait for, so the sync after it pushes it through to the server.
    xcb_ungrab_keyboard(display.connection(), XCB_CURRENT_TIME);
    display.sync();
}

QStringList warnings;
// Keeps warnings and passes nothing on, so while it is installed no message reaches the usual
// output.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        warnings << text;
}

// A while after the overlays hide they drop the graphics caches they can
// make again and tell the shell; the windows stay made for the next capture.
TEST(CaptureOverlayTrim, HiddenOverlaysTrimTheirGraphicsAndSayIt)
{
    int trims = 0;
    // The callback has to be set while the driver is being made, so this test builds its own
    // driver instead of using the fixture's.
    CaptureDriver driver([&](Capture::Callbacks& c) { c.trimMemory = [&] { ++trims; }; });
    ASSERT_TRUE(driver.startAndWait());
    driver.key(XK_Escape);
    ASSERT_TRUE(driver.waitIdle());
    ASSERT_TRUE(driver.waitFor([&] { return trims == 1; }));
    // A second capture after the trim shows that the overlays can still be drawn once their caches
    // are gone.
    ASSERT_TRUE(driver.startAndWait());
    driver.key(XK_Escape);
    ASSERT_TRUE(driver.waitIdle());
}

TEST_F(CaptureOverlayTest, TheOverlayHoldsTheKeyboardUntilItCloses)
{
    ASSERT_TRUE(driver_.startAndWait());
    // The probe can find the keyboard taken only once the overlay's own grab has gone through,
    // which may be after the overlay is shown.
    ASSERT_TRUE(driver_.waitFor([&] { return qx::platform::keyboardGrabbedElsewhere(); }));
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitIdle());
    // The release comes from another client: the server may answer the probe first.
    EXPECT_TRUE(driver_.waitFor([&] { return !qx::platform::keyboardGrabbedElsewhere(); }));
}

TEST_F(CaptureOverlayTest, WithoutTheKeyboardTheRightButtonStillLeaves)
{
    // Taken before the capture starts, so that the overlay's own attempt is the one to fail.
    ASSERT_EQ(grabKeyboardElsewhere(display_), XCB_GRAB_STATUS_SUCCESS);
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    ASSERT_TRUE(driver_.startAndWait());
    // The warning may come some time after the overlay is up, so the handler stays installed until
    // it has arrived.
    EXPECT_TRUE(driver_.waitFor([&] { return !warnings.isEmpty(); }, 5000));
    EXPECT_TRUE(warnings.value(0).startsWith(QStringLiteral("Screen capture: the keyboard could not be grabbed")));
    qInstallMessageHandler(previous);
    drag({100, 100}, {300, 200});
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.capture->session().phase() == CapturePhase::Selected; }));
    // No key can reach the overlay now, so the mouse must do it all: the first right click clears
    // the selection, and the second, with nothing selected, ends the capture.
    click({150, 150}, PointerButton::Right);
    ASSERT_TRUE(driver_.waitFor([&] { return driver_.capture->session().phase() == CapturePhase::Hover; }));
    click({150, 150}, PointerButton::Right);
    EXPECT_TRUE(driver_.waitIdle());
    ungrabKeyboardElsewhere(display_);
}

} // namespace

int main(int argc, char** argv)
{
    return capture_test::runCaptureTests(argc, argv);
}
