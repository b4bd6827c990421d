// A long capture through the real plug-in of a page that scrolls on while the
// person drags the panel across the region and back. The region reaches past
// the page's window onto the desktop, so the frames come from the screen and
// show the panel wherever it passes. The picture copied to the host holds the
// page's rows exactly, run after run with seeded timings: every row at its
// place, the picture as tall as the page scrolled, and only the few places the
// panel hid whenever they were in view left unseen.
#include "capture/longcapture/scroll_stitcher.h"
#include "tests/capture/longcapture/scrolling_window.h"
#include "tests/capture/shell/controller_run.h"
#include "tests/capture/shell/fit_run.h"
#include "tests/capture/shell/plugin_windows.h"
#include "tests/capture/shell/test_pictures.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/support/review_picture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QRect>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <regex>
#include <thread>

using namespace qx::testhost;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

constexpr auto patience = 60s;

// Waits without blocking the test's own events.
void idle(std::chrono::milliseconds time)
{
    const auto until = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One connection for the page's scrolling and the window places.
class Display {
public:
    Display()
        : c_(xcb_connect(nullptr, nullptr))
        , root_(xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root)
    {
    }
    ~Display() { xcb_disconnect(c_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Where the window's client area starts on the root.
    QPoint origin(xcb_window_t window) const
    {
        auto* reply = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
        const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
        std::free(reply);
        return at;
    }
    // Asks the window manager to put the window there.
    void move(xcb_window_t window, QPoint to) const
    {
        const std::uint32_t values[] = {std::uint32_t(to.x()), std::uint32_t(to.y())};
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
        xcb_flush(c_);
    }
    // A wheel notch sent to the window itself, as a program scrolling it does:
    // the pointer stays with the person's drag.
    void notch(xcb_window_t window, bool down) const
    {
        xcb_button_press_event_t event{};
        event.response_type = XCB_BUTTON_PRESS;
        event.detail = down ? 5 : 4;
        event.root = root_;
        event.event = window;
        event.event_x = 100;
        event.event_y = 100;
        event.same_screen = 1;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

struct Region {
    QRect rect;
    bool found = false;
};

// The region of the `n`-th long capture the plug-in started (from 1).
Region startedRegion(const std::string& log, int n)
{
    static const std::regex line(R"(Long screenshot: (\d+)x(\d+) at (-?\d+),(-?\d+))");
    int seen = 0;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it) {
        if (++seen == n) {
            const std::smatch& m = *it;
            return {QRect(std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[1]), std::stoi(m[2])), true};
        }
    }
    return {};
}

// How the picture's page columns compare with what the page showed there;
// `pageLeft` is the picture's column of the page's first.
struct Comparison {
    int firstWrongRow = -1; // a pixel neither the page's nor unseen
    std::int64_t unseen = 0;
    std::int64_t pixels = 0;
};

Comparison compareWithPage(const QImage& picture, const QImage& expected, int pageLeft)
{
    Comparison c;
    const int columns = std::min(SyntheticPage::width, picture.width() - pageLeft);
    for (int y = 0; y < std::min(picture.height(), expected.height()); ++y) {
        const auto* got = reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + pageLeft;
        const auto* want = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < columns; ++x) {
            ++c.pixels;
            if ((got[x] & 0xFFFFFF) == (want[x] & 0xFFFFFF))
                continue;
            if (got[x] == qx::capture::ScrollStitcher::unseen)
                ++c.unseen;
            else if (c.firstWrongRow < 0)
                c.firstWrongRow = y;
        }
    }
    return c;
}

// The share of the picture's outermost rows and columns left unseen. The
// region's edge lines show on every frame beside the frame drawn around it:
// a strip lying onto the region hides one of them for good.
struct EdgeLines {
    double top = 0, bottom = 0, left = 0, right = 0;
};

EdgeLines unseenEdgeLines(const QImage& picture)
{
    const auto unseen = [&](QPoint from, QPoint step, int count) {
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const QPoint at = from + step * i;
            n += picture.pixel(at) == qx::capture::ScrollStitcher::unseen ? 1 : 0;
        }
        return double(n) / double(std::max(count, 1));
    };
    const int w = picture.width(), h = picture.height();
    if (w == 0 || h == 0)
        return {};
    return {unseen({0, 0}, {1, 0}, w), unseen({0, h - 1}, {1, 0}, w), unseen({0, 0}, {0, 1}, h),
        unseen({w - 1, 0}, {0, 1}, h)};
}

class LongCaptureDragRun : public FitRun {
protected:
    double scale() const { return desktop.factor(); }
    QPoint onScreen(QPoint logical) const
    {
        return QPoint(int(std::lround(logical.x() * scale())), int(std::lround(logical.y() * scale())));
    }
    QRect onScreen(const QRect& logical) const
    {
        return QRect(onScreen(logical.topLeft()),
            QSize(int(std::lround(logical.width() * scale())), int(std::lround(logical.height() * scale()))));
    }

    void keep(const QImage& picture, const std::string& name) const
    {
        qx::testsupport::keepForReview(desktop, picture, name);
    }
};

TEST_F(LongCaptureDragRun, ThePanelDraggedAcrossTheRegionLeavesThePageRowsWhole)
{
    const int runs = desktop.composited() ? 10 : 3;
    auto host = start("zh");
    std::mutex copiedMutex;
    QImage copied;
    host->handleTool("clipboard_add_image", [&](const json::Value& arguments) {
        const QImage picture = readRawPicture(arguments.get("file").asString());
        std::lock_guard lock(copiedMutex);
        copied = picture;
        return ToolAnswer::ok(json::Object{});
    });
    const pid_t pid = host->process().pid();
    Display display;

    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::mt19937 random(std::uint32_t(run) * 7919u);
        const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        {
            std::lock_guard lock(copiedMutex);
            copied = QImage();
        }
        ScrollingWindow page(0, 0, 2400, between(18, 40));
        const QPoint asked(between(300, 700), between(260, 340));
        display.move(page.id(), asked);
        // The window manager may place the new window before it takes the move:
        // the page counts as placed once its client area stands where it was
        // asked to be (beside the frame's border and title) and stays there.
        QPoint client;
        ASSERT_TRUE(eventually([&] {
            const QPoint before = display.origin(page.id());
            idle(100ms);
            client = display.origin(page.id());
            const QPoint off = client - asked;
            return client == before && off.x() >= 0 && off.x() <= 64 && off.y() >= 0 && off.y() <= 64;
        })) << "the page window at "
            << client.x() << "," << client.y() << ", asked at " << asked.x() << "," << asked.y();

        // The region: the page's rows, and a strip of the desktop left of it.
        const int besideColumns = between(16, 40);
        movePointer(50, 50);
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "long"}}}}));
        ASSERT_TRUE(overlayTookThePointer(pid, patience, [] { idle(50ms); })) << host->process().fullLog();
        Region region;
        for (int attempt = 0; attempt < 10 && !region.found; ++attempt) {
            dragLeft({{client.x() - besideColumns, client.y()}, {client.x() + 100, client.y() + 100},
                {client.x() + SyntheticPage::width - 1, client.y() + SyntheticPage::viewHeight - 1}});
            const auto until = std::chrono::steady_clock::now() + 3s;
            while (
                !(region = startedRegion(host->process().log(), run)).found && std::chrono::steady_clock::now() < until)
                idle(50ms);
        }
        ASSERT_TRUE(region.found) << pointerAndWindows(pid) << host->process().fullLog();
        const QRect r = region.rect;
        ASSERT_GE(client.x() - r.x(), 1) << "the region must reach past the page";
        ASSERT_GE(r.y(), client.y());
        ASSERT_LE(r.bottom(), client.y() + SyntheticPage::viewHeight - 1);

        const auto panel = probe.waitSettled("LongCapturePanel", patience);
        ASSERT_TRUE(panel) << host->process().fullLog();
        // The frame drawn around the region lies beside it, each strip touching it, none on it.
        std::vector<QRect> strips;
        for (const PluginWindow& w : shownPluginWindows(pid))
            if (w.className == "QuilletLongCaptureEdge")
                strips.emplace_back(w.x, w.y, w.width, w.height);
        EXPECT_EQ(strips.size(), 4u);
        for (const QRect& strip : strips) {
            EXPECT_FALSE(strip.intersects(r)) << "a strip " << strip.x() << "," << strip.y() << " " << strip.width()
                                              << "x" << strip.height() << " lies on the region";
            EXPECT_TRUE(strip.adjusted(-1, -1, 1, 1).intersects(r)) << "a strip stands off the region";
        }
        const QRect start = onScreen(panel->geometry);
        const QPoint grip = onScreen(panel->screenCenter(QStringLiteral("longCaptureHeading")));
        const ProbeItem* heading = panel->find(QStringLiteral("longCaptureHeading"));
        ASSERT_TRUE(heading);
        const QPoint from(onScreen(panel->geometry.topLeft()).x() + int((heading->rect.x() + 20) * scale()), grip.y());

        // The page scrolls a notch now and then, the other way than the panel
        // crosses the region, so that each row shows beside the panel at some time.
        std::atomic_int direction{1}; // +1 down, -1 up, 0 resting
        std::atomic_int deepest{0};
        const int notchMs = between(140, 320);
        std::atomic_bool scrolling{true};
        std::thread scroller([&] {
            int notches = 0;
            while (scrolling) {
                if (const int way = direction) {
                    display.notch(page.id(), way > 0);
                    page.waitForNotches(++notches);
                    deepest = std::max(deepest.load(), page.offset());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(notchMs));
            }
        });
        idle(std::chrono::milliseconds(notchMs * between(5, 9)));
        const int steps = between(25, 45);
        const int stepMs = between(12, 30);
        const QPoint over(r.x() + between(0, r.width() / 2), r.y() + between(0, r.height() / 2));
        const QPoint by = over - start.topLeft();
        const auto along = [&](QPoint a, QPoint b) {
            for (int i = 1; i <= steps; ++i) {
                movePointer(a.x() + (b.x() - a.x()) * i / steps, a.y() + (b.y() - a.y()) * i / steps);
                std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
            }
        };
        direction = 0;
        movePointer(from.x(), from.y());
        idle(60ms);
        pressLeft(true);
        idle(80ms);
        // Scrolling down moves the rows up.
        direction = by.y() < 0 ? -1 : 1;
        along(from, from + by);
        direction = 0;
        idle(std::chrono::milliseconds(between(200, 700)));
        const auto held = probe.windows();
        direction = by.y() < 0 ? 1 : -1;
        along(from + by, from);
        direction = 1;
        idle(150ms);
        pressLeft(false);
        idle(std::chrono::milliseconds(between(300, 900)));
        scrolling = false;
        scroller.join();
        bool crossed = false;
        for (const ProbeWindow& w : held)
            crossed = crossed || (w.is(QStringLiteral("LongCapturePanel")) && onScreen(w.geometry).intersects(r));
        EXPECT_TRUE(crossed) << "the panel must have been dragged over the region";

        // The person copies the picture.
        const auto after = probe.waitSettled("LongCapturePanel", patience);
        ASSERT_TRUE(after);
        const QPoint copy = onScreen(after->screenCenter(QStringLiteral("longCaptureCopy")));
        movePointer(copy.x(), copy.y());
        idle(60ms);
        pressLeft(true);
        pressLeft(false);
        ASSERT_TRUE(eventually(
            [&] {
                std::lock_guard lock(copiedMutex);
                return !copied.isNull();
            },
            patience))
            << host->process().fullLog();
        QImage picture;
        {
            std::lock_guard lock(copiedMutex);
            picture = copied.convertToFormat(QImage::Format_RGB32);
        }
        // What the page showed from its first row to its last, cut to the region's rows.
        const int cutTop = r.y() - client.y();
        const int cutBottom = client.y() + SyntheticPage::viewHeight - (r.y() + r.height());
        const QImage whole = page.page().expected(0, deepest).convertToFormat(QImage::Format_RGB32);
        const QImage expected = whole.copy(0, cutTop, whole.width(), whole.height() - cutTop - cutBottom);
        const Comparison c = compareWithPage(picture, expected, client.x() - r.x());
        EXPECT_EQ(picture.height(), expected.height()) << "scrolled down to " << deepest;
        EXPECT_EQ(c.firstWrongRow, -1) << "first wrong row " << c.firstWrongRow << " of " << picture.height();
        const double unseenPercent = 100.0 * double(c.unseen) / double(std::max<std::int64_t>(c.pixels, 1));
        EXPECT_LE(unseenPercent, 1.0) << c.unseen << " px unseen";
        // The panel hides a small part of an edge line at most, while it crosses.
        const EdgeLines edges = unseenEdgeLines(picture);
        std::printf("run %d: unseen share of the edge lines: top %.3f, bottom %.3f, left %.3f, right %.3f\n", run,
            edges.top, edges.bottom, edges.left, edges.right);
        constexpr double hidden = 0.2;
        const bool edgesSeen
            = edges.top <= hidden && edges.bottom <= hidden && edges.left <= hidden && edges.right <= hidden;
        EXPECT_TRUE(edgesSeen) << "unseen share of the edge lines: top " << edges.top << ", bottom " << edges.bottom
                               << ", left " << edges.left << ", right " << edges.right;
        if (c.firstWrongRow != -1 || picture.height() != expected.height() || unseenPercent > 1.0 || !edgesSeen) {
            keep(picture, "drag-run-" + std::to_string(run) + "-result");
            keep(expected, "drag-run-" + std::to_string(run) + "-expected");
            ADD_FAILURE() << "the plug-in's log of run " << run << ":\n" << host->process().fullLog();
        }
        ASSERT_TRUE(eventually([&] { return !probe.shown(QStringLiteral("LongCapturePanel")); }, patience));
    }
    shutDown(*host);
}

} // namespace
