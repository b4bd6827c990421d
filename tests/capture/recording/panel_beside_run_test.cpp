// The recording panel stays beside the region it records while its width
// changes, through the real plug-in in Chinese, English and Russian: the
// options opened before a recording widen it, the "record again" of a finished
// one too, and no picture of the recording shows it.
#include "tests/capture/shell/plugin_windows.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/fit_desktop.h"
#include "tests/support/window_probe.h"

#include "mp4_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>

using namespace qx::testhost;
using qx::testsupport::ProbeWindow;

namespace {

constexpr auto patience = 60s;
constexpr std::uint32_t backdropColour = 0x3C8C50;

// A plain window of one colour under everything, so that the recorded desktop is known.
class Backdrop {
public:
    Backdrop()
        : c_(xcb_connect(nullptr, nullptr))
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        const xcb_window_t window = xcb_generate_id(c_);
        const std::uint32_t values[] = {backdropColour, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, screen->width_in_pixels,
            screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, window);
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~Backdrop() { xcb_disconnect(c_); }
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

private:
    xcb_connection_t* c_;
};

bool nearBackdrop(QRgb seen)
{
    const auto close = [](int a, int b) { return std::abs(a - b) <= 14; };
    return close(qRed(seen), int(backdropColour >> 16 & 0xFF)) && close(qGreen(seen), int(backdropColour >> 8 & 0xFF))
        && close(qBlue(seen), int(backdropColour & 0xFF));
}

// The panel's widths, on the screen, before and with its options.
struct Widths {
    int ready = 0, options = 0;
};

class PanelBesideRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(desktop.up()) << desktop.failure();
        scale = desktop.factor();
    }

    std::unique_ptr<StandInHost> start(const std::string& locale)
    {
        std::ofstream(data / "capture.ini")
            << "[Capture]\nLine=false\nHotkey=Ctrl+Alt+A\nRecordingCountdown=false\nRecordingCursor=false\n"
               "RecordingClicks=false\nRecordingQuality=0\nRecordingFolder="
            << recordings.path().toStdString() << "\n";
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        desktop.addTo(options.environment);
        probe.addTo(options.environment);
        auto host = std::make_unique<StandInHost>(std::move(options));
        host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize({{"dataDir", data.path()}, {"locale", locale}}));
        return host;
    }

    // The probe tells places in the plug-in's units; the screen counts pixels.
    QRect onScreen(const QRect& r) const
    {
        const auto px = [&](int v) { return int(std::lround(v * scale)); };
        return QRect(QPoint(px(r.x()), px(r.y())), QPoint(px(r.x() + r.width()) - 1, px(r.y() + r.height()) - 1));
    }

    // Clicks the named control, again where it now stands when a busy desktop
    // lost the click, until `done` holds for the panel.
    std::optional<ProbeWindow> click(ProbeWindow panel, const char* name,
        const std::function<bool(const ProbeWindow&)>& done) const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const QPoint at = panel.screenCenter(QString::fromLatin1(name));
            if (at.x() < 0)
                return std::nullopt;
            movePointer(int(std::lround(at.x() * scale)), int(std::lround(at.y() * scale)));
            pressLeft(true);
            pressLeft(false);
            if (auto after = probe.waitSettled("RecordingPanel", 10s, done))
                return after;
            auto again = probe.waitSettled("RecordingPanel", patience);
            if (!again)
                return std::nullopt;
            panel = *again;
        }
        return std::nullopt;
    }

    QStringList files(const char* pattern) const { return recordings.entryList({pattern}, QDir::Files); }
    void recordAfterOptions(StandInHost& host, const QRect& region, Widths& widths);

    HostFolder hostFolder;
    TempFolder home, data;
    QDir recordings{QString::fromStdString(data / "recordings")};
    qx::testsupport::WindowProbe probe;
    qx::testsupport::FitDesktop desktop;
    double scale = 1;
};

std::string describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

// Records the region after opening the options, through the menu entry and a
// drag on the overlay, stops from the panel, and checks that the panel stays
// clear of the region throughout and that every picture is the desktop under it.
void PanelBesideRun::recordAfterOptions(StandInHost& host, const QRect& region, Widths& widths)
{
    for (const QString& old : recordings.entryList(QDir::Files))
        recordings.remove(old);
    const pid_t pid = host.process().pid();
    movePointer(50, 50);
    ASSERT_TRUE(host.notify("menu", {{"id", "record"}}));
    ASSERT_TRUE(overlayTookThePointer(pid, patience, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }))
        << host.process().fullLog();
    // A drag a busy desktop lost leaves the overlay up with no region: it is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        dragLeft({{region.left(), region.top()}, {region.center().x(), region.center().y()},
            {region.right() + 1, region.bottom() + 1}});
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (overlayTakesThePointer(pid) && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!overlayTakesThePointer(pid))
            break;
    }

    const auto ready = probe.waitSettled("RecordingPanel", patience, [&](const ProbeWindow& w) {
        const auto* options = w.find(QStringLiteral("recordingOptions"));
        return options && options->enabled && !overlayTakesThePointer(pid);
    });
    ASSERT_TRUE(ready) << pointerAndWindows(pid) << host.process().fullLog();
    EXPECT_FALSE(onScreen(ready->geometry).intersects(region)) << describe(onScreen(ready->geometry));

    const auto options = click(*ready, "recordingOptions",
        [](const ProbeWindow& w) { return w.find(QStringLiteral("recordingKeysAll")) != nullptr; });
    ASSERT_TRUE(options) << host.process().fullLog();
    widths = {onScreen(ready->geometry).width(), onScreen(options->geometry).width()};
    EXPECT_EQ(qx::testsupport::fitProblems(*options, {recordings.path()}), std::vector<std::string>{});
    EXPECT_FALSE(onScreen(options->geometry).intersects(region))
        << "with its options the panel is at " << describe(onScreen(options->geometry));

    // Recorded for a while, stopped from the panel.
    const auto recording = click(*options, "recordingStart",
        [](const ProbeWindow& w) { return w.find(QStringLiteral("recordingPause")) != nullptr; });
    ASSERT_TRUE(recording) << host.process().fullLog();
    qint64 size = 0;
    int growths = 0;
    const auto grown = std::chrono::steady_clock::now() + patience;
    while (growths < 4 && std::chrono::steady_clock::now() < grown) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const QStringList partial = files("*.partial.mp4");
        const qint64 now = partial.isEmpty() ? 0 : QFileInfo(recordings.filePath(partial.first())).size();
        growths += now > size;
        size = std::max(size, now);
    }
    ASSERT_GE(growths, 4) << host.process().fullLog();
    EXPECT_FALSE(onScreen(probe.waitSettled("RecordingPanel", patience)->geometry).intersects(region))
        << "while it records";
    const auto done = click(*recording, "recordingStart",
        [](const ProbeWindow& w) { return w.find(QStringLiteral("recordingAgain")) != nullptr; });
    ASSERT_TRUE(done) << host.process().fullLog();
    EXPECT_FALSE(onScreen(done->geometry).intersects(region))
        << "after the recording the panel is at " << describe(onScreen(done->geometry));
    ASSERT_EQ(files("*.mp4").size(), 1) << host.process().fullLog();

    // Every picture is the desktop under the region; a band along the edge
    // is left to the encoder's blur.
    int pictures = 0;
    int failures = 0;
    forEachFrame(recordings.filePath(files("*.mp4").first()), [&](const QImage& frame, double) {
        ++pictures;
        // The region takes the pixel the drag ends on; the encoder rounds to even sizes.
        EXPECT_LE(std::abs(frame.width() - region.width()) + std::abs(frame.height() - region.height()), 4)
            << frame.width() << "x" << frame.height();
        for (int y = 4; y < frame.height() - 4 && failures < 5; y += 8) {
            for (int x = 4; x < frame.width() - 4 && failures < 5; x += 8) {
                if (nearBackdrop(frame.pixel(x, y)))
                    continue;
                ++failures;
                ADD_FAILURE() << "picture " << pictures << " at " << x << "," << y << ": " << std::hex
                              << frame.pixel(x, y);
            }
        }
    });
    EXPECT_GE(pictures, 5);
    // Closed, so that the next recording starts from the menu.
    const QPoint close = done->screenCenter(QStringLiteral("recordingClose"));
    ASSERT_GE(close.x(), 0);
    movePointer(int(std::lround(close.x() * scale)), int(std::lround(close.y() * scale)));
    pressLeft(true);
    pressLeft(false);
    const auto hidden = std::chrono::steady_clock::now() + patience;
    while (probe.shown("RecordingPanel") && std::chrono::steady_clock::now() < hidden)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A region near the screen's right side: the panel goes to its left, and the
// options widen it towards the region. Where the options widen the panel, a
// region with room for the ready panel on its right but not for the wider
// one: the wider panel goes to the region's left.
TEST_F(PanelBesideRun, ThePanelWidenedByItsOptionsStaysOutOfTheRecording)
{
    Backdrop backdrop;
    ASSERT_TRUE(QDir().mkpath(recordings.path()));
    for (const char* locale : {"zh", "en", "ru"}) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        Widths widths;
        {
            SCOPED_TRACE("the panel on the region's left");
            recordAfterOptions(*host, QRect(QPoint(1240, 240), QPoint(1799, 699)), widths);
        }
        if (widths.options > widths.ready) {
            const int gap = int(std::lround(12 * scale)) + 8;
            const QRect between(QPoint(gap + widths.options, 240), QPoint(1919 - gap - widths.ready, 699));
            if (between.width() >= 60) {
                SCOPED_TRACE("the panel on the region's right, then on its left");
                recordAfterOptions(*host, between, widths);
            } else {
                std::cout << "no room on this desktop for a region between the panel's widths "
                          << widths.ready << " and " << widths.options << "\n";
            }
        }
        EXPECT_TRUE(host->request("shutdown"));
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
    }
}

} // namespace
