// The capture-surface bridge against a stand-in surface client on the real
// pipe: the handshake, input routed to the overlay windows, the cursor kept
// up to date, and every way a run fails or is closed by the host.

#include "capture/screen/capture_surface_bridge.h"
#include "tests/capture/screen/surface_client.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <optional>

using qx::capture::CaptureSurfaceBridge;
using namespace qx::capsurface;
using namespace surface_test;

namespace {

// Runs the Qt event loop until the condition holds, because the bridge and the overlay windows
// live on this thread and make progress only while events are processed. The condition is tested
// before the clock, so one that already holds returns true without processing a single event;
// callers must reset old state first.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Builds the 14-byte mouse payload: kind, button, held buttons and a zero byte, then x and y as
// 32-bit little-endian, then the wheel delta as 16 bits, low byte first. A delta of -120 is 0xFF88
// and goes out as 88 ff. Negative coordinates survive the unsigned cast as two's complement.
QByteArray mouse(MouseKind kind, int button, int buttons, int x, int y, int delta = 0)
{
    return QByteArray(1, char(kind)) + char(button) + char(buttons) + char(0) + le32(std::uint32_t(x))
        + le32(std::uint32_t(y)) + char(delta & 0xff) + char((delta >> 8) & 0xff);
}

// What reached one overlay window.
struct Seen : QObject {
    struct Event {
        QEvent::Type type;
        QPointF position;
        Qt::MouseButton button = Qt::NoButton;
        QPoint angle;
        int key = 0;
    };
    std::vector<Event> events;
    // Records the event and returns false, so the window still handles it as usual. Positions are
    // local to the window, not desktop coordinates, and event types outside the switch leave no
    // trace in the list.
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(e);
            events.push_back({e->type(), m->position(), m->button(), {}, 0});
            break;
        }
        case QEvent::Wheel: {
            auto* w = static_cast<QWheelEvent*>(e);
            events.push_back({e->type(), w->position(), Qt::NoButton, w->angleDelta(), 0});
            break;
        }
        case QEvent::KeyPress:
            events.push_back({e->type(), {}, Qt::NoButton, {}, static_cast<QKeyEvent*>(e)->key()});
            break;
        case QEvent::Enter:
            events.push_back({e->type(), {}, Qt::NoButton, {}, 0});
            break;
        default:
            break;
        }
        return false;
    }
};

// The members are public because the failure table below reaches them through a plain reference to
// this base class, which protected access would not allow from a derived test.
class CaptureSurfaceBridgeTest : public testing::Test {
public:
    void SetUp() override
    {
        for (int i = 0; i < 2; ++i) {
            // Window 0 covers desktop x 0 to 99 and window 1 covers 100 to 199, matching the
            // targets passed in start(). Desktop x 150 is therefore x 50 inside window 1.
            windows[i].setGeometry(100 * i, 0, 100, 100);
            windows[i].installEventFilter(&seen[i]);
        }
        QObject::connect(&bridge, &CaptureSurfaceBridge::ready, [this](std::vector<std::uint64_t> s) { surfaces = s; });
        QObject::connect(&bridge, &CaptureSurfaceBridge::failed, [this](QString reason, ulong error) {
            failure = reason;
            failureError = error;
        });
        QObject::connect(&bridge, &CaptureSurfaceBridge::closedExternally, [this](CloseReason r) { closed = r; });
    }

    bool start()
    {
        std::vector<CaptureSurfaceBridge::Target> targets;
        for (int i = 0; i < 2; ++i)
            targets.push_back({&windows[i], QRect(100 * i, 0, 100, 100), 1.0});
        return bridge.start(
            windows[0].winId(), std::move(targets), 0,
            [this](WId, const QString& name, CaptureSurfaceBridge::ReplyFunction r) {
                pipeName = name;
                reply = std::move(r);
            },
            [this] { ++closes; });
    }

    // Start, connect, answer and show: the Init frame is out.
    void handshake()
    {
        ASSERT_TRUE(start());
        ASSERT_TRUE(client.connect(pipeName));
        reply({true, std::uint32_t(::getpid()), {}, 0});
        bridge.overlaysShown();
        const auto init = client.next();
        ASSERT_TRUE(init);
        ASSERT_EQ(init->type, 1);
        const auto cursor = client.next();
        ASSERT_TRUE(cursor);
        ASSERT_EQ(cursor->type, 2);
    }

    void makeReady()
    {
        handshake();
        // Answers for two windows, matching the two targets. The wait below looks only for a
        // non-empty list, so surfaces must be empty on entry when a test makes the bridge ready
        // more than once.
        client.send(MessageType::InitReply, initReply(1, 2));
        ASSERT_TRUE(waitFor([&] { return !surfaces.empty(); }));
    }

    // Declared before the bridge and so destroyed after it, since the bridge is given raw pointers
    // to these windows.
    QQuickWindow windows[2];
    Seen seen[2];
    CaptureSurfaceBridge bridge;
    SurfaceClient client;
    QString pipeName;
    CaptureSurfaceBridge::ReplyFunction reply;
    int closes = 0;
    std::vector<std::uint64_t> surfaces;
    // Optional, so that a failure with an empty reason still differs from no failure at all.
    std::optional<QString> failure;
    ulong failureError = 0;
    std::optional<CloseReason> closed;
};

TEST_F(CaptureSurfaceBridgeTest, InitWaitsForTheOverlaysThenListsEveryTarget)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(pipeName.startsWith(QStringLiteral("Quillet.CaptureSurface.%1.").arg(::getpid())));
    EXPECT_EQ(pipeName.size(), QStringLiteral("Quillet.CaptureSurface.%1.").arg(::getpid()).size() + 32);
    ASSERT_TRUE(client.connect(pipeName));
    reply({true, std::uint32_t(::getpid()), {}, 0});
    // Connection and positive answer are both in place here; only overlaysShown() is still
    // missing, and the bridge must hold Init back for it.
    EXPECT_FALSE(client.next(100)) << "no Init before the overlays are shown";

    bridge.overlaysShown();
    const auto init = client.next();
    ASSERT_TRUE(init);
    ASSERT_EQ(init->type, 1);
    // Eight bytes of header, the second half holding the target count, then 24 bytes per target:
    // 56 in all. The second record starts at 8 + 24 = 32, with the window id in its first eight
    // bytes and the left edge, 100, in the next four.
    ASSERT_EQ(init->payload.size(), 8 + 24 * 2);
    EXPECT_EQ(init->payload.left(8), le32(0) + le32(2));
    EXPECT_EQ(init->payload.mid(8, 8), le64(windows[0].winId()));
    EXPECT_EQ(init->payload.mid(32, 12), le64(windows[1].winId()) + le32(100));
    const auto cursor = client.next();
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->type, 2);
    EXPECT_EQ(cursor->payload, cursorShapePayload(Qt::ArrowCursor));

    client.send(MessageType::InitReply, initReply(1, 2));
    ASSERT_TRUE(waitFor([&] { return !surfaces.empty(); }));
    EXPECT_EQ(surfaces, (std::vector<std::uint64_t>{0xA000, 0xA001}));
    EXPECT_TRUE(bridge.ownsSurface(0xA001));
    EXPECT_FALSE(bridge.ownsSurface(0));
    EXPECT_FALSE(failure);

    // Stopping a ready run sends the client a last frame of type 4 and calls the close callback. A
    // second stop() must not call it again.
    bridge.stop();
    const auto last = client.next();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->type, 4);
    EXPECT_EQ(closes, 1);
    bridge.stop();
    EXPECT_EQ(closes, 1);
}

TEST_F(CaptureSurfaceBridgeTest, InputGoesToTheWindowUnderItAndAPressKeepsTheMouse)
{
    ASSERT_NO_FATAL_FAILURE(makeReady());
    // A press on the second monitor, a drag onto the first, the release.
    client.send(MessageType::Mouse, mouse(MouseKind::Press, 1, 1, 150, 40));
    // The button is still held, so this move belongs to window 1 although x 20 lies over window 0.
    // Its local x becomes 20 - 100 = -80.
    client.send(MessageType::Mouse, mouse(MouseKind::Move, 0, 1, 20, 40));
    client.send(MessageType::Mouse, mouse(MouseKind::Release, 1, 0, 20, 40));
    // With no button held the pointer is free again, so window 0 now gets an Enter followed by the
    // move.
    client.send(MessageType::Mouse, mouse(MouseKind::Move, 0, 0, 20, 40));
    client.send(MessageType::Mouse, mouse(MouseKind::HWheel, 0, 0, 30, 40, -120));
    // The key is expected at window 1, which took the press, even though the mouse has since moved
    // over window 0.
    client.send(MessageType::Key, QByteArray("\x01\x00\x00\x00", 4) + le32(65) + le32(30) + QByteArray(2, 0));
    // The key is the last frame sent, and frames are handled in order, so its arrival means the
    // mouse frames before it have been dealt with.
    ASSERT_TRUE(waitFor([&] { return !seen[1].events.empty() && seen[1].events.back().type == QEvent::KeyPress; }));

    const auto types = [](const Seen& s) {
        std::vector<QEvent::Type> t;
        for (const auto& e : s.events)
            t.push_back(e.type);
        return t;
    };
    EXPECT_EQ(types(seen[1]),
        (std::vector<QEvent::Type>{
            QEvent::Enter, QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease, QEvent::KeyPress}));
    EXPECT_EQ(seen[1].events[1].position, QPointF(50, 40));
    EXPECT_EQ(seen[1].events[1].button, Qt::LeftButton);
    EXPECT_EQ(seen[1].events[2].position, QPointF(-80, 40));
    EXPECT_EQ(seen[1].events[4].key, Qt::Key_A);
    EXPECT_EQ(types(seen[0]), (std::vector<QEvent::Type>{QEvent::Enter, QEvent::MouseMove, QEvent::Wheel}));
    // A horizontal wheel step fills the x part of the angle and leaves y at zero.
    EXPECT_EQ(seen[0].events[2].angle, QPoint(-120, 0));
    EXPECT_EQ(seen[0].events[2].position, QPointF(30, 40));

    // Malformed input frames are dropped without a word.
    client.send(MessageType::Mouse, mouse(MouseKind::Move, 0, 0, 20, 40).chopped(1));
    client.send(MessageType::Mouse, mouse(MouseKind::Move, 0, 0, 20, 40) + "x");
    // A valid frame after the 13-byte and 15-byte ones acts as a marker: once x 25 arrives, both
    // bad frames have been passed over. The count then has to be 3 + 1 = 4.
    client.send(MessageType::Mouse, mouse(MouseKind::Move, 0, 0, 25, 40));
    ASSERT_TRUE(waitFor([&] { return seen[0].events.back().position == QPointF(25, 40); }));
    EXPECT_EQ(seen[0].events.size(), 4u);
    EXPECT_FALSE(failure);
}

TEST_F(CaptureSurfaceBridgeTest, ABitmapCursorCrossesThePipeOncePerRun)
{
    ASSERT_NO_FATAL_FAILURE(makeReady());
    // Skips frames of other types and returns an empty optional when the client has nothing more
    // to give, so callers assert on the result.
    const auto cursorFrame = [&] {
        for (;;) {
            const auto f = client.next();
            if (!f || f->type == 2)
                return f;
        }
    };
    QPixmap picture(8, 6);
    picture.fill(Qt::red);
    windows[0].setCursor(QCursor(picture, 2, 3));
    auto f = cursorFrame();
    ASSERT_TRUE(f);
    // A bitmap seen for the first time carries its pixels: 21 bytes of header plus 8 * 6 * 4 =
    // 192, 213 in all. Bytes 5 to 12 hold the key, and bytes 13 to 20 hold width, height and hot
    // spot as 16-bit little-endian values.
    ASSERT_EQ(f->payload.size(), 21 + 8 * 6 * 4);
    EXPECT_EQ(f->payload.at(0), 1);
    EXPECT_EQ(f->payload.mid(13, 8), QByteArray("\x08\x00\x06\x00\x02\x00\x03\x00", 8));
    const QByteArray key = f->payload.mid(5, 8);

    windows[0].setCursor(Qt::CrossCursor);
    f = cursorFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->payload, cursorShapePayload(Qt::CrossCursor));

    windows[0].setCursor(QCursor(picture, 2, 3));
    // Setting the same cursor twice must yield one frame. A second one would turn up in the next
    // cursorFrame() call, which expects the I-beam.
    windows[0].setCursor(QCursor(picture, 2, 3));
    f = cursorFrame();
    ASSERT_TRUE(f);
    // The repeat names the bitmap by its earlier key, with size and hot spot zero and no pixels,
    // so it is 21 bytes long instead of 213.
    EXPECT_EQ(f->payload, QByteArray(1, 1) + le32(0) + key + QByteArray(8, 0));

    QPixmap tooWide(257, 4);
    tooWide.fill(Qt::blue);
    windows[0].setCursor(QCursor(tooWide));
    windows[0].setCursor(Qt::IBeamCursor);
    f = cursorFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->payload, cursorShapePayload(Qt::IBeamCursor)) << "the 257-pixel cursor is never sent";
}

TEST_F(CaptureSurfaceBridgeTest, EveryFailureBeforeReadyStopsTheRunWithItsReasonAndCode)
{
    struct Case {
        const char* name;
        std::function<void(CaptureSurfaceBridgeTest&)> act;
        QString reason;
        ulong error;
    };
    // Leaves the host's answer out, so the case can give it once the client is already connected
    // and the peer can be compared with the announced process id.
    const auto connectAndShow = [](CaptureSurfaceBridgeTest& t) {
        ASSERT_TRUE(t.start());
        ASSERT_TRUE(t.client.connect(t.pipeName));
        t.bridge.overlaysShown();
    };
    const Case cases[] = {
        {"ok without a process id",
            [](CaptureSurfaceBridgeTest& t) {
                ASSERT_TRUE(t.start());
                t.reply({true, 0, {}, 0});
            },
            QStringLiteral("failed"), 0},
        {"refused",
            [](CaptureSurfaceBridgeTest& t) {
                ASSERT_TRUE(t.start());
                // A refusal's own reason and code must come through unchanged, whereas the case
                // above, which has no reason text, ends as "failed" with code 0.
                t.reply({false, 0, QStringLiteral("busy"), 170});
            },
            QStringLiteral("busy"), 170},
        {"another client",
            [&](CaptureSurfaceBridgeTest& t) {
                connectAndShow(t);
                t.reply({true, std::uint32_t(::getpid()) + 1, {}, 0});
            },
            QStringLiteral("peer-mismatch"), 5},
        {"too many windows",
            [](CaptureSurfaceBridgeTest& t) {
                t.handshake();
                // Seventeen windows are reported for a run that has two targets.
                t.client.send(MessageType::InitReply, initReply(1, 17));
            },
            QStringLiteral("surface-init"), 31},
        {"closed before ready",
            [](CaptureSurfaceBridgeTest& t) {
                t.handshake();
                // The same Closed frame that ends a ready run normally counts as a failure here,
                // and its payload value 1 becomes the error code.
                t.client.send(MessageType::Closed, le32(1));
            },
            QStringLiteral("closed-early"), 1},
        {"bad header",
            [](CaptureSurfaceBridgeTest& t) {
                t.handshake();
                t.client.sendRaw(QByteArray("\x65\x00\x01\x00\x00\x00\x00\x00", 8));
            },
            QStringLiteral("pipe-broken"), 109},
        {"client gone",
            [](CaptureSurfaceBridgeTest& t) {
                t.handshake();
                t.client.pipe.close();
            },
            QStringLiteral("pipe-broken"), 109},
        {"stalled client", [](CaptureSurfaceBridgeTest& t) { t.handshake(); }, QStringLiteral("timeout"), 1460},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        failure.reset();
        closes = 0;
        // One bridge and one client serve all the cases, so the old connection and any unread
        // bytes must go, or the next case would read frames of the previous run. It also means
        // each failure has to leave the bridge able to start again.
        client.pipe.close();
        client.buffer.clear();
        c.act(*this);
        // The stalled client sends nothing after the handshake, so the bridge's own timeout has to
        // fire within the five seconds waitFor allows.
        ASSERT_TRUE(waitFor([&] { return failure.has_value(); }));
        EXPECT_EQ(*failure, c.reason);
        EXPECT_EQ(failureError, c.error);
        EXPECT_FALSE(bridge.isStarted());
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(surfaces.empty());
    }
}

TEST_F(CaptureSurfaceBridgeTest, TheHostClosingAReadyRunNamesItsReason)
{
    struct Case {
        QByteArray payload;
        CloseReason reason;
    };
    // Only a payload of exactly four bytes with a known value keeps its reason. One extra byte, or
    // the unknown value 7, turns into Error.
    const Case cases[] = {
        {le32(1), CloseReason::Deactivated},
        {le32(1) + "x", CloseReason::Error},
        {le32(7), CloseReason::Error},
    };
    for (const Case& c : cases) {
        closed.reset();
        // Without this, makeReady() would find the previous round's surfaces and return before the
        // new run is ready.
        surfaces.clear();
        closes = 0;
        client.pipe.close();
        client.buffer.clear();
        ASSERT_NO_FATAL_FAILURE(makeReady());
        client.send(MessageType::Closed, c.payload);
        ASSERT_TRUE(waitFor([&] { return closed.has_value(); }));
        EXPECT_EQ(*closed, c.reason);
        EXPECT_EQ(closes, 1);
        // Once the run is ready, a close by the host is reported through closedExternally alone,
        // even when its reason is Error.
        EXPECT_FALSE(failure);
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Must exist before the fixtures, which hold QQuickWindow members, and outlive the test run.
    QGuiApplication app(argc, argv);
    // A short root: a socket's path has room for 107 bytes.
    QTemporaryDir root(QStringLiteral("/tmp/qx-surface-XXXXXX"));
    // Set before the first test so that it is in place when a bridge first starts. The temporary
    // directory is removed when main returns, after the tests have finished.
    qputenv("QX_PLATFORM_ROOT", QFile::encodeName(root.path()));
    return RUN_ALL_TESTS();
}
