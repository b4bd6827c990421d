// A whole-screen recording through the real plug-in: the panel stays on the
// screen, in reach, while no picture of the recording shows it.
#include "tests/capture/shell/controller_run.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"

#include "mp4_probe.h"
#include "tests/support/window_manager.h"

#include <QDir>
#include <QImage>

#include <xcb/xcb.h>

#include <cstring>

using namespace qx::testhost;

namespace {

constexpr std::uint32_t backdropColour = 0x3C8C50;
constexpr std::uint32_t fillColour = 0x2B2B2B; // what the kept-out windows are filled with

// A plain window of one colour under everything, so that the recorded
// desktop is known.
class Backdrop {
public:
    Backdrop()
        : c_(xcb_connect(nullptr, nullptr))
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        const xcb_window_t window = xcb_generate_id(c_);
        const std::uint32_t values[] = {backdropColour, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, screen->width_in_pixels,
            screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, window);
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~Backdrop() { xcb_disconnect(c_); }

    // The share of the rectangle's pixels on the screen that are not the backdrop.
    double coveredShare(const PluginWindow& w)
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(w.x), std::int16_t(w.y),
                std::uint16_t(w.width), std::uint16_t(w.height), ~0u),
            nullptr);
        if (!image)
            return 0;
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        int covered = 0;
        for (int i = 0; i < count; ++i)
            covered += (pixels[i] & 0xFFFFFF) != backdropColour;
        std::free(image);
        return count ? double(covered) / count : 0;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

// The recording panel of the process as the screen shows it, found also
// inside a window manager's frame; its place on the root.
std::optional<PluginWindow> recordingPanel(pid_t pid)
{
    for (const PluginWindow& window : shownPluginWindows(pid)) {
        if (window.title.rfind("录屏", 0) == 0)
            return window;
    }
    return std::nullopt;
}

bool near(QRgb seen, std::uint32_t wanted)
{
    const auto close = [](int a, int b) { return std::abs(a - b) <= 14; };
    return close(qRed(seen), int(wanted >> 16 & 0xFF)) && close(qGreen(seen), int(wanted >> 8 & 0xFF))
        && close(qBlue(seen), int(wanted & 0xFF));
}

// Whether a pixel within 3 of the point has the fill's colour: the encoder
// blurs and rings along the edge of a filled place.
bool besideFill(const QImage& frame, QPoint p)
{
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (frame.rect().contains(p + QPoint(dx, dy)) && near(frame.pixel(p + QPoint(dx, dy)), fillColour))
                return true;
    return false;
}

class FullScreenRun : public ControllerRun {
protected:
    QDir recordings{QString::fromStdString(data / "recordings")};

    QStringList files(const char* pattern) const { return recordings.entryList({pattern}, QDir::Files); }
    void recordTheWholeScreen();
};

} // namespace

TEST_F(FullScreenRun, TheWholeScreenIsRecordedWithThePanelOnItButNotInIt)
{
    recordTheWholeScreen();
}

TEST_F(FullScreenRun, UnderAWindowManagerThePanelsFrameIsKeptOutToo)
{
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    recordTheWholeScreen();
}

void FullScreenRun::recordTheWholeScreen()
{
    Backdrop backdrop;
    ASSERT_TRUE(QDir().mkpath(recordings.path()));
    writeSettings("RecordingCountdown=false\nRecordingCursor=false\nRecordingQuality=0\nRecordingFolder="
        + recordings.path().toStdString() + "\n");
    auto host = start(true);
    const pid_t pid = host->process().pid();
    const auto panelShown = [&] { return recordingPanel(pid); };
    movePointer(50, 50);
    host->notify("menu", {{"id", "record"}});
    ASSERT_TRUE(eventually([&] { return overlayTakesThePointer(pid); }));
    dragLeft({{200, 150}, {350, 260}, {520, 380}});
    // Typed once the panel has the keyboard, as a person sees it come: to "Full screen", choose it, start.
    std::optional<PluginWindow> shown;
    ASSERT_TRUE(eventually([&] { return (shown = panelShown()) && inputFocus() == shown->id; }))
        << "the focus is on " << inputFocus() << "\n" << host->process().log();
    XKeys keys;
    keys.type({0xff09, 0xff09, 0x20, 0xff0d});
    ASSERT_TRUE(eventually([&] { return !files("*.partial.mp4").isEmpty(); })) << host->process().log();

    // While it records the panel is on the screen, drawn, in reach.
    std::optional<PluginWindow> panel;
    ASSERT_TRUE(eventually([&] { return (panel = panelShown()) && backdrop.coveredShare(*panel) > 0.9; }))
        << host->process().log();
    // A second and a half of pictures, told by the file's fragments.
    qint64 size = 0;
    int growths = 0;
    ASSERT_TRUE(eventually([&] {
        const QStringList partial = files("*.partial.mp4");
        const qint64 now = partial.isEmpty() ? 0 : QFileInfo(recordings.filePath(partial.first())).size();
        growths += now > size;
        size = std::max(size, now);
        return growths >= 4;
    }));
    keys.type({0xff1b}); // Escape stops and saves
    ASSERT_TRUE(eventually([&] { return files("*.mp4").size() == 1 && files("*.partial.mp4").isEmpty(); }, 20s))
        << host->process().log();

    // No picture shows the panel: its place is filled, and elsewhere there is
    // only the desktop or the fill of a tip it showed.
    const QRect place = QRect(panel->x, panel->y, panel->width, panel->height);
    // The panel changes its width as the recording begins, and the encoder
    // blurs edges: a band along the edge is left out of both rules.
    const QRect inside = place.adjusted(12, 12, -12, -12);
    const QRect around = place.adjusted(-12, -12, 12, 12);
    int pictures = 0;
    int failures = 0;
    forEachFrame(recordings.filePath(files("*.mp4").first()), [&](const QImage& frame, double) {
        ++pictures;
        EXPECT_EQ(frame.size(), QSize(1920, 1080));
        for (int y = 0; y < frame.height() && failures < 5; y += 12) {
            for (int x = 0; x < frame.width() && failures < 5; x += 12) {
                const QPoint p(x, y);
                if (around.contains(p) && !inside.contains(p))
                    continue;
                const QRgb seen = frame.pixel(p);
                const bool filled = near(seen, fillColour);
                if (inside.contains(p) ? !filled : !filled && !near(seen, backdropColour) && !besideFill(frame, p)) {
                    ++failures;
                    ADD_FAILURE() << "picture " << pictures << " at " << x << "," << y << ": " << std::hex << seen;
                }
            }
        }
    });
    EXPECT_GE(pictures, 10);
    EXPECT_EQ(fileMode(recordings.filePath(files("*.mp4").first())), 0600);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}
