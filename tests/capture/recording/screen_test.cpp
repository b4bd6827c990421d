/*
 * Records real X windows and checks the pixels that come out, at three depths: whole recordings
 * decoded from their MP4, single pictures from the grabber or the frame source, and the display
 * check on made-up monitor lists. The tests put plain coloured windows at known places, move them
 * or the pointer while pictures are taken, and look at a few points inside and outside them. Each
 * change on the X server is followed by a round trip, so the next picture is sure to come after
 * it. Whole recordings are steered from the progress callback, which ends them through the shared
 * control.
 */
#include "capture/recording/failure.h"
#include "capture/recording/frame_source.h"
#include "capture/recording/recording_engine.h"

#include "mp4_probe.h"
#include "qx/platform/errors.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

using namespace qx::capture::recording;

namespace {

// A plain X window of one colour (red unless told), moved by the test while
// it is recorded; optionally transient for another window, as a tip is.
class RedWindow {
public:
    RedWindow(int x, int y, std::uint32_t colour = 0xFF0000, xcb_window_t transientFor = 0, int size = 100)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        // XCB takes the values in the order of the mask's bits, lowest first: the background
        // pixel, then override-redirect. The latter keeps a window manager from moving or framing
        // the window, so the coordinates in the tests hold.
        const std::uint32_t values[] = {colour, 1};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(x),
            static_cast<std::int16_t>(y), static_cast<std::uint16_t>(size), static_cast<std::uint16_t>(size), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        // This property names the owner window; it is how the tips in the kept-out test are tied
        // to their panel.
        if (transientFor)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                32, 1, &transientFor);
        xcb_map_window(connection_, window_);
        xcb_aux_sync();
    }
    // The X server destroys a client's windows when its connection closes, so the window needs no
    // request of its own.
    ~RedWindow() { xcb_disconnect(connection_); }
    xcb_window_t id() const { return window_; }
    void moveTo(int x, int y)
    {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
        xcb_configure_window(connection_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync()
    {
        // XCB buffers requests, and the server handles those of one connection in order. Waiting
        // for the reply to any query therefore proves that the creation, mapping or move sent
        // before it was processed. The reply belongs to the caller and has to be freed.
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    xcb_connection_t* connection_;
    xcb_window_t window_;
};

bool reddish(QRgb c)
{
    // Limits instead of an exact red, because the video's colour conversion and lossy coding shift
    // the values a little.
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

} // namespace

TEST(ScreenRecording, RecordsAMovingWindowFromTheXServer)
{
    RedWindow window(50, 50);
    QTemporaryDir dir;
    Options o;
    o.region = QRect(0, 0, 400, 200);
    o.path = dir.filePath("screen.mp4");
    o.cursor = false;
    Control control;
    // The window moves once frames are being written, and the recording stops
    // once more frames followed the move.
    std::int64_t movedAt = -1;
    // The steps are counted in frames, not in time, so a slow machine only takes longer. If the
    // window moves at the report of frame 3, the recording stops at the first report of frame 9 or
    // later, which leaves pictures of both places in the file.
    const Result r = recordScreen(o, control, [&](const Progress& p) {
        if (movedAt < 0 && p.frames >= 3) {
            window.moveTo(250, 50);
            movedAt = p.frames;
        } else if (movedAt >= 0 && p.frames >= movedAt + 6) {
            control.stop = 1;
        }
    });
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(r.screen.startsWith("X11")) << r.screen.toStdString();
    const std::vector<QImage> frames = decodeFrames(r.path);
    ASSERT_GE(frames.size(), 2u);
    // The window is 100 pixels wide. At x = 50 it covers 50 to 149 and so contains 100; after the
    // move it covers 250 to 349 and contains 300.
    EXPECT_TRUE(reddish(frames.front().pixel(100, 100)));
    EXPECT_FALSE(reddish(frames.front().pixel(300, 100)));
    EXPECT_TRUE(reddish(frames.back().pixel(300, 100)));
    EXPECT_FALSE(reddish(frames.back().pixel(100, 100)));
}

// Moves the pointer with XTest.
void movePointer(int x, int y)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(
        c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
    // The round trip matters here: it makes sure the motion has been processed before the
    // connection is closed, and that the pointer is in place when the function returns.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

TEST(ScreenRecording, TheTrailFollowsThePointerAndThePointerIsDrawnOverIt)
{
    RedWindow window(50, 50);
    movePointer(60, 100);
    QTemporaryDir dir;
    Options o;
    o.region = QRect(0, 0, 400, 200);
    o.path = dir.filePath("trail.mp4");
    o.cursorTrail = true;
    Control control;
    // Once frames are written the pointer glides right, 2 pixels every 10 ms,
    // and the recording stops when it arrives.
    std::thread mover;
    const Result r = recordScreen(o, control, [&](const Progress& p) {
        // The callback comes again for later frames; joinable() is false only until the thread has
        // been started, so there is a single glide.
        if (p.frames >= 3 && !mover.joinable()) {
            mover = std::thread([&] {
                // 41 positions from 60 to 140 at 10 ms each, a glide of at least 0.4 seconds, all
                // of it over the red window.
                for (int x = 60; x <= 140; x += 2) {
                    movePointer(x, 100);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                control.stop = 1;
            });
        }
    });
    // Has to come before the first assertion: a fatal one returns from the test, and destroying a
    // thread that is still joinable ends the program. When the recording failed before its third
    // frame, there is no thread to join.
    if (mover.joinable())
        mover.join();
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const std::vector<QImage> frames = decodeFrames(r.path);
    ASSERT_GE(frames.size(), 2u);
    const QImage& last = frames.back();
    // The grey trail over the red window behind the pointer, the pointer's
    // black and white picture at its place.
    int trail = 0;
    // Without a trail, all 31 points of this row would be the window's red. The green limit leaves
    // out dark pixels, which may belong to the pointer; ten grey ones are enough, as the trail
    // need not cover the whole stretch.
    for (int px = 100; px <= 130; ++px)
        trail += !reddish(last.pixel(px, 100)) && qGreen(last.pixel(px, 100)) > 60;
    EXPECT_GE(trail, 10);
    bool pointer = false;
    // One dark pixel in the 21 x 21 square around the pointer's last place is enough. The window's
    // red has a high red value and cannot pass for it.
    for (int dy = -10; dy <= 10; ++dy)
        for (int dx = -10; dx <= 10; ++dx)
            pointer = pointer || qRed(last.pixel(140 + dx, 100 + dy)) < 80;
    EXPECT_TRUE(pointer);
    // A point in the window but 30 pixels below the path is still red, so the trail stays near
    // where the pointer went.
    EXPECT_TRUE(reddish(last.pixel(70, 130)));
}

// The recording reads each picture where the grabber took it: the same
// picture as a copy out of it, with shared memory or without.
TEST(ScreenRecording, PicturesTakenInPlaceMatchCopiesAndFollowTheScreen)
{
    RedWindow window(50, 50);
    for (const bool shared : {true, false}) {
        qx::platform::ErrorCode code = 0;
        const auto grabber = qx::platform::grab::RegionGrabber::open({0, 0, 400, 200}, false, &code, shared);
        ASSERT_TRUE(grabber) << code;
        // Makes sure the requested way is really in use; a silent switch to the other would test
        // the same path twice.
        EXPECT_EQ(grabber->sharedMemory(), shared);
        const auto opaque = [](const std::uint8_t* bits) {
            // Converting to another format makes a new image, so the picture no longer depends on
            // the grabber's memory when the next one is taken. It also drops the fourth byte,
            // which carries no colour and might differ between the two ways.
            return QImage(bits, 400, 200, 400 * 4, QImage::Format_RGB32).convertToFormat(QImage::Format_RGB888);
        };
        QImage copy(400, 200, QImage::Format_RGB32);
        ASSERT_TRUE(grabber->grab(copy.bits()));
        const std::uint8_t* before = grabber->grabInPlace();
        ASSERT_NE(before, nullptr);
        const QImage first = opaque(before);
        EXPECT_EQ(first, opaque(copy.constBits())) << shared;
        EXPECT_TRUE(reddish(first.pixel(100, 100))) << shared;
        EXPECT_FALSE(reddish(first.pixel(300, 100))) << shared;

        window.moveTo(250, 50);
        const QImage second = opaque(grabber->grabInPlace());
        EXPECT_FALSE(reddish(second.pixel(100, 100))) << shared;
        EXPECT_TRUE(reddish(second.pixel(300, 100))) << shared;
        // Back to the first place, so that the second pass starts from the same screen.
        window.moveTo(50, 50);
    }
}

// A kept-out window and its tips are filled out of every picture wherever they
// are, while other windows, even override-redirect ones, stay in them.
TEST(ScreenRecording, AKeptOutWindowAndItsTipsAreFilledWhereverTheyAre)
{
    // One tip is created before the source and one after its first picture, to cover both ways a
    // tip can appear. The blue window has no owner and must stay visible.
    RedWindow panel(20, 20);
    RedWindow earlyTip(140, 20, 0x00FF00, panel.id(), 40);
    RedWindow other(200, 100, 0x0000FF, 0, 60);
    Options o;
    o.region = QRect(0, 0, 400, 200);
    o.cursor = false;
    o.keptOut = panel.id();
    ScreenSource source(o, o.region, qx::platform::grab::monitors().at(0));
    const auto frame = [&] {
        const std::uint8_t* bits = source.nextFrame();
        // The image only wraps the source's memory; the copy gives each picture its own, so that
        // three of them can be compared after the source has moved on.
        return QImage(bits, 400, 200, 400 * 4, QImage::Format_RGB32).copy();
    };
    // Compared exactly, since these pictures come straight from the source and have not been
    // through the video coding.
    const QRgb grey = qRgb(0x2B, 0x2B, 0x2B);
    // The order matters: this picture is taken before the late tip exists, the next one with it,
    // and the last after the panel's move.
    QImage picture = frame();
    RedWindow lateTip(300, 20, 0x00FF00, panel.id(), 40);
    QImage later = frame();
    panel.moveTo(20, 100);
    QImage moved = frame();
    struct Spot {
        const QImage* picture;
        QPoint point;
        bool filled;
    };
    // The panel covers (20, 20) to (119, 119) at first, and (20, 100) to (119, 199) after its
    // move. So (70, 150) is filled only in its new place, and (70, 40) must show the screen again.
    const Spot spots[] = {
        {&picture, {70, 70}, true}, // the window itself
        {&picture, {160, 40}, true}, // a tip shown before the recording
        {&picture, {230, 130}, false}, // another program's window
        {&picture, {320, 40}, false}, // not there yet
        {&later, {320, 40}, true}, // a tip shown during the recording
        {&moved, {70, 150}, true}, // the window's new place
        {&moved, {70, 40}, false}, // its old place is recorded again
    };
    for (const Spot& s : spots) {
        const QRgb seen = s.picture->pixel(s.point);
        EXPECT_EQ(seen == grey, s.filled) << s.point.x() << "," << s.point.y() << " " << std::hex << seen;
    }
    // "Not grey" alone would also hold for a wrong picture, so the other window's real blue is
    // checked too. The mask removes the alpha byte that pixel() adds.
    EXPECT_EQ(moved.pixel(230, 130) & 0xFFFFFF, 0x0000FFu);
}

TEST(ScreenRecording, RegionsOutsideOrAcrossTheScreenAreRefused)
{
    qx::platform::setUserLocale("zh_CN"); // the system's reason in the worker's language
    QTemporaryDir dir;
    struct Case {
        QRect region;
        const char* message;
    };
    // The first region lies wholly off the screen. The second runs from x = 1900 to 2000 and so
    // passes the right edge of a display 1920 pixels wide.
    const Case cases[] = {
        {QRect(5000, 5000, 100, 100), "录屏失败：recording display：参数错误（0x80070057）"},
        {QRect(1900, 0, 100, 100), "录屏失败：recording region crosses displays：参数错误（0x80070057）"},
    };
    for (const Case& c : cases) {
        Options o;
        o.region = c.region;
        o.path = dir.filePath("x.mp4");
        Control control;
        const Result r = recordScreen(o, control, {});
        EXPECT_EQ(r.error, QString::fromUtf8(c.message));
        EXPECT_TRUE(r.path.isEmpty());
    }
    // A refused recording leaves no file behind, not even a temporary one.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ScreenRecording, MissingSoundServerIsTheSystemSoundMessage)
{
    // The PulseAudio client library takes its server from this variable. No server listens at that
    // path, so opening the system sound fails whatever the machine offers.
    qputenv("PULSE_SERVER", "unix:/nonexistent/quillet-test");
    qx::platform::setUserLocale("zh_CN");
    QTemporaryDir dir;
    Options o;
    o.region = QRect(0, 0, 100, 100);
    o.path = dir.filePath("sound.mp4");
    o.systemAudio = true;
    Control control;
    const Result r = recordScreen(o, control, {});
    // Only the beginning is compared, as the words after the last colon give the underlying
    // reason.
    EXPECT_TRUE(r.error.startsWith(QString::fromUtf8("录屏失败：系统声音不可用，请检查播放设备，或关闭“系统声音”：")))
        << r.error.toStdString();
    EXPECT_EQ(r.stage, "audio startup");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    // The variable belongs to the whole process and would reach later tests. The checks above are
    // not fatal, so a failed one does not skip this line.
    qunsetenv("PULSE_SERVER");
}

TEST(ScreenRecording, AMonitorThatChangesSizeOrGoesAwayEndsTheRecording)
{
    using qx::platform::grab::Rect;
    // The recorded display is the right one of two. The lists are passed in by hand, so no real
    // monitor has to change.
    const Rect display{1920, 0, 1280, 1024};
    struct Case {
        std::vector<Rect> monitors;
        const char* step; // empty: the recording goes on
    };
    // In turn: the display is unchanged; a monitor at the same origin has another size; only the
    // other monitor is left; no monitor is left at all.
    const Case cases[] = {
        {{{0, 0, 1920, 1080}, display}, ""},
        {{{0, 0, 1920, 1080}, {1920, 0, 1024, 768}}, "display size changed"},
        {{{0, 0, 1920, 1080}}, "录制屏幕已断开或关闭"},
        {{}, "录制屏幕已断开或关闭"},
    };
    for (const Case& c : cases) {
        QString step;
        std::uint32_t hr = 0;
        try {
            checkDisplay(display, c.monitors);
        } catch (const Failure& failure) {
            step = failure.step();
            hr = failure.hr();
        }
        EXPECT_EQ(step, QString::fromUtf8(c.step));
        // Both reasons for ending carry the same code; when nothing was thrown, the code stays 0
        // and the step empty.
        EXPECT_EQ(hr, step.isEmpty() ? 0u : 0x887A0026u);
    }
}
