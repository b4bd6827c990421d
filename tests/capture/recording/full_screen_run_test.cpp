// A whole-screen recording through the real plug-in: the panel stays on the
// screen, in reach, while the pictures show the desktop under it instead. As
// a pill at the recorded monitor's edge, or whole on another monitor, it fits
// its words and its tips' in every language, stays on its monitor and keeps
// the keyboard.
#include "tests/capture/screen/x_display.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"

#include "mp4_probe.h"
#include "recording_run.h"
#include "tests/support/compositor.h"
#include "tests/support/fit_desktop.h"
#include "tests/support/window_manager.h"

#include <QDir>
#include <QImage>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace qx::testhost;

namespace {

constexpr std::uint32_t fillColour = 0x2B2B2B; // what a kept-out place is when nothing can fill it
constexpr int tile = 32;

// The desktop under everything: tiles of seeded random colours, so that a
// flat block anywhere in a picture is not the desktop.
class Backdrop {
public:
    Backdrop()
        : c_(xcb_connect(nullptr, nullptr))
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        const int width = screen->width_in_pixels, height = screen->height_in_pixels;
        std::mt19937 random(20'111);
        for (int i = 0; i < (width / tile + 1) * (height / tile + 1); ++i)
            colours_.push_back(random() & 0xFFFFFF);
        columns_ = width / tile + 1;
        const xcb_pixmap_t pattern = xcb_generate_id(c_);
        xcb_create_pixmap(c_, screen->root_depth, pattern, root_, std::uint16_t(width), std::uint16_t(height));
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, pattern, 0, nullptr);
        for (int y = 0; y < height; y += tile) {
            for (int x = 0; x < width; x += tile) {
                const std::uint32_t colour = colourAt(x, y);
                xcb_change_gc(c_, gc, XCB_GC_FOREGROUND, &colour);
                const xcb_rectangle_t r{std::int16_t(x), std::int16_t(y), tile, tile};
                xcb_poly_fill_rectangle(c_, pattern, gc, 1, &r);
            }
        }
        xcb_free_gc(c_, gc);
        const xcb_window_t window = xcb_generate_id(c_);
        const std::uint32_t values[] = {pattern, 1};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, std::uint16_t(width), std::uint16_t(height), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_free_pixmap(c_, pattern);
        xcb_map_window(c_, window);
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~Backdrop() { xcb_disconnect(c_); }

    std::uint32_t colourAt(int x, int y) const
    {
        return colours_[static_cast<std::size_t>((y / tile) * columns_ + x / tile)];
    }
    // A point in the middle of a tile, away from the edges the encoder blurs.
    static bool mid(int x, int y)
    {
        return x % tile >= 8 && x % tile < tile - 8 && y % tile >= 8 && y % tile < tile - 8;
    }

    // The share of the rectangle's pixels on the screen that are not the desktop.
    double coveredShare(const PluginWindow& w)
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(w.x), std::int16_t(w.y),
                std::uint16_t(w.width), std::uint16_t(w.height), ~0u),
            nullptr);
        if (!image)
            return 0;
        const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        int covered = 0;
        for (int y = 0; y < w.height; ++y)
            for (int x = 0; x < w.width; ++x)
                covered += (pixels[y * w.width + x] & 0xFFFFFF) != colourAt(w.x + x, w.y + y);
        std::free(image);
        return double(covered) / std::max(1, w.width * w.height);
    }

    // The screen's picture of a rectangle, for the review pictures.
    QImage picture(const QRect& r)
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(r.x()), std::int16_t(r.y()),
                std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u),
            nullptr);
        QImage shown;
        if (image && xcb_get_image_data_length(image) >= r.width() * r.height() * 4)
            shown = QImage(xcb_get_image_data(image), r.width(), r.height(), QImage::Format_RGB32).copy();
        std::free(image);
        return shown;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    std::vector<std::uint32_t> colours_;
    int columns_ = 0;
};

bool near(QRgb seen, std::uint32_t wanted)
{
    const auto close = [](int a, int b) { return std::abs(a - b) <= 40; };
    return close(qRed(seen), int(wanted >> 16 & 0xFF)) && close(qGreen(seen), int(wanted >> 8 & 0xFF))
        && close(qBlue(seen), int(wanted & 0xFF));
}

class FullScreenRun : public RecordingRun {
protected:
    void SetUp() override
    {
        RecordingRun::SetUp();
        ASSERT_TRUE(desktop.up()) << desktop.failure();
    }

    // Records the whole monitor `monitor` the region is picked on. The panel
    // waits meanwhile on `panelMonitor` at its size, or, when that is empty,
    // as a pill at the top edge of the recorded one; with `orThePill` also as
    // that pill, for a panel the other monitor may have no room for.
    void recordTheWholeScreen(QRect monitor = QRect(0, 0, 1920, 1080), QRect panelMonitor = {}, bool orThePill = false);
    // `kind` names the review pictures.
    void checkThePanelWhileItRecords(
        pid_t pid, Backdrop& backdrop, const QRect& panelMonitor, bool pill, const std::string& kind);
    void keep(const QImage& picture, const std::string& name) const;

    qx::testsupport::FitDesktop desktop;
};

std::string describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
        + std::to_string(r.height());
}

QRect rectOf(const PluginWindow& w)
{
    return QRect(w.x, w.y, w.width, w.height);
}

} // namespace

TEST_F(FullScreenRun, TheWholeScreenIsRecordedWithThePanelOnItButTheDesktopInItsPlace)
{
    recordTheWholeScreen();
}

TEST_F(FullScreenRun, UnderAWindowManagerThePanelsFrameIsKeptOutToo)
{
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    recordTheWholeScreen();
}

TEST_F(FullScreenRun, OnACompositingDesktopTheDesktopIsInThePanelsPlaceToo)
{
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    qx::testsupport::Compositor compositor;
    ASSERT_TRUE(compositor.up());
    recordTheWholeScreen();
}

// Two monitors side by side for as long as it lives.
class TwoMonitors {
public:
    static constexpr QRect left{0, 0, 960, 1080}, right{960, 0, 960, 1080};

    TwoMonitors()
    {
        display_.setMonitor("left", left, true);
        display_.setMonitor("right", right, false);
        display_.sync();
    }
    ~TwoMonitors()
    {
        display_.deleteMonitor("right");
        display_.deleteMonitor("left");
        display_.sync();
    }
    TwoMonitors(const TwoMonitors&) = delete;
    TwoMonitors& operator=(const TwoMonitors&) = delete;

private:
    screen_test::XDisplay display_;
};

TEST_F(FullScreenRun, WithAnotherMonitorThePanelWaitsThereWhole)
{
    TwoMonitors monitors;
    recordTheWholeScreen(TwoMonitors::left, TwoMonitors::right);
}

// The other monitor may be too narrow for the panel in some language and
// scale (Russian at 1.5×): it is then the pill, and covers nothing else.
TEST_F(FullScreenRun, ThePillAndThePanelOnTheOtherMonitorFitInEveryLanguage)
{
    const auto manager = desktop.managerUnlessRunning();
    ASSERT_TRUE(!manager || manager->manages()) << manager->failure();
    for (const char* language : {"zh", "en", "ru"}) {
        SCOPED_TRACE(language);
        locale = language;
        {
            SCOPED_TRACE("the pill");
            recordTheWholeScreen();
        }
        SCOPED_TRACE("the panel on the other monitor");
        TwoMonitors monitors;
        recordTheWholeScreen(TwoMonitors::left, TwoMonitors::right, true);
    }
}

void FullScreenRun::keep(const QImage& picture, const std::string& name) const
{
    const QString folder = QString::fromStdString(desktop.reviewFolder());
    if (!folder.isEmpty() && QDir().mkpath(folder))
        picture.save(QDir(folder).filePath(QString::fromStdString(name + "-" + locale + ".png")));
}

// The panel's words fit while it records, and those of every tip its buttons
// show: each stays on the panel's monitor, and the panel keeps the keyboard
// while they come and go.
void FullScreenRun::checkThePanelWhileItRecords(
    pid_t pid, Backdrop& backdrop, const QRect& panelMonitor, bool pill, const std::string& kind)
{
    const auto recording = probe.waitSettled("RecordingPanel", 30s,
        [](const qx::testsupport::ProbeWindow& w) { return w.find(QStringLiteral("recordingPause")) != nullptr; });
    ASSERT_TRUE(recording);
    const std::optional<PluginWindow> panel = shownPanel(probe, pid);
    ASSERT_TRUE(panel);
    const QRect place = rectOf(*panel);
    EXPECT_EQ(qx::testsupport::fitProblems(*recording), std::vector<std::string>{});
    EXPECT_TRUE(panelMonitor.contains(place)) << "the panel is at " << describe(place);
    EXPECT_EQ(inputFocus(), panel->id) << "the panel lost the keyboard as the recording began";
    // The pause button shows only its icon in the pill, its words in its tip.
    std::vector<QString> tipped = {QStringLiteral("recordingDraw"), QStringLiteral("recordingDiscard")};
    if (pill)
        tipped.insert(tipped.begin(), QStringLiteral("recordingPause"));
    const double scale = desktop.factor();
    for (const QString& control : tipped) {
        SCOPED_TRACE(control.toStdString());
        if (!recording->find(control))
            continue; // drawing needs what this desktop may lack
        const std::optional<ShownTip> tip = hoverForTip(probe, pid, *recording, *panel, scale, control);
        ASSERT_TRUE(tip) << "no tip came";
        const QRect tipPlace = rectOf(tip->onScreen);
        EXPECT_EQ(qx::testsupport::fitProblems(tip->window), std::vector<std::string>{});
        EXPECT_TRUE(panelMonitor.contains(tipPlace)) << "the tip is at " << describe(tipPlace);
        EXPECT_EQ(inputFocus(), panel->id) << "the tip took the keyboard";
        keep(backdrop.picture(place.united(tipPlace)), "full-screen-" + kind + "-" + control.toStdString());
        ASSERT_TRUE(tipsGone(probe, panelMonitor.center()));
    }
    EXPECT_EQ(inputFocus(), panel->id) << "the panel lost the keyboard after its tips";
}

void FullScreenRun::recordTheWholeScreen(QRect monitor, QRect panelMonitor, bool orThePill)
{
    const bool otherMonitor = !panelMonitor.isEmpty();
    for (const QString& old : recordings.entryList(QDir::Files))
        recordings.remove(old);
    Backdrop backdrop;
    std::map<std::string, std::string> environment;
    desktop.addTo(environment);
    auto host = start("", environment);
    const pid_t pid = host->process().pid();
    const auto panelShown = [&] { return shownPanel(probe, pid); };
    movePointer(50, 50);
    host->notify("menu", {{"id", "record"}});
    ASSERT_TRUE(eventually([&] {
        const std::vector<PluginWindow> windows = pluginWindows(pid);
        return std::any_of(windows.begin(), windows.end(), [&](const PluginWindow& w) {
            return w.x == monitor.x() && w.width == monitor.width() && w.takesInput; // the overlay over it
        });
    }));
    dragLeft({{200, 150}, {350, 260}, {520, 380}});
    // Typed once the panel has the keyboard, as a person sees it come: to "Full screen", choose it, start.
    std::optional<PluginWindow> shown;
    ASSERT_TRUE(eventually([&] { return (shown = panelShown()) && inputFocus() == shown->id; }))
        << "the focus is on " << inputFocus() << "\n"
        << host->process().log();
    XKeys keys;
    keys.type({0xff09, 0xff09, 0x20, 0xff0d});
    ASSERT_TRUE(eventually([&] { return !files("*.partial.mp4").isEmpty(); })) << host->process().log();

    // While it records the panel is on the screen, drawn, in reach: whole on
    // the other monitor, or as a pill there or at the recorded one's top
    // edge. It takes its place once it shows the recording running.
    ASSERT_TRUE(probe.waitSettled("RecordingPanel", 30s, [](const qx::testsupport::ProbeWindow& w) {
        return w.find(QStringLiteral("recordingPause")) != nullptr;
    })) << host->process().log();
    const double scale = desktop.factor();
    const auto isPill = [&](const QRect& r) { return r.width() < 360 * scale; };
    const auto placed = [&](const QRect& r) {
        if (!otherMonitor || !panelMonitor.contains(r))
            return isPill(r) && monitor.contains(r) && r.y() - monitor.y() < 48 * scale;
        return r.width() > 400 * scale || (orThePill && isPill(r));
    };
    std::optional<PluginWindow> panel;
    ASSERT_TRUE(eventually([&] {
        return (panel = panelShown()) && placed(rectOf(*panel)) && backdrop.coveredShare(*panel) > 0.9;
    })) << host->process().log()
        << (panel ? "panel at " + describe(rectOf(*panel)) : std::string("no panel"));
    const bool pill = isPill(rectOf(*panel));
    const bool recorded = monitor.contains(rectOf(*panel)); // the panel is over what is recorded
    const std::string kind = std::string(otherMonitor ? "two-monitors-" : "") + (pill ? "pill" : "panel");
    keep(backdrop.picture(rectOf(*panel)),
        "full-screen-" + kind + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_NO_FATAL_FAILURE(checkThePanelWhileItRecords(pid, backdrop, recorded ? monitor : panelMonitor, pill, kind));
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

    // No picture shows the panel or a flat block in its place: the desktop
    // under it is there, as everywhere else.
    const QRect place = rectOf(*panel).translated(-monitor.topLeft());
    // The panel changes its width as the recording begins: a band along its edge is left out.
    const QRect around = place.adjusted(-12, -12, 12, 12);
    const QRect inside = place.adjusted(12, 12, -12, -12);
    int pictures = 0;
    forEachFrame(recordings.filePath(files("*.mp4").first()), [&](const QImage& frame, double) {
        ++pictures;
        EXPECT_EQ(frame.size(), monitor.size());
        int looked = 0, desktopShown = 0, insideLooked = 0, insideDesktop = 0, flat = 0;
        for (int y = 0; y < frame.height(); y += 4) {
            for (int x = 0; x < frame.width(); x += 4) {
                const QPoint p(x, y);
                if (!Backdrop::mid(x, y) || (around.contains(p) && !inside.contains(p)))
                    continue;
                const QRgb seen = frame.pixel(p);
                const bool shown = near(seen, backdrop.colourAt(x + monitor.x(), y + monitor.y()));
                ++looked;
                desktopShown += shown;
                if (inside.contains(p)) {
                    ++insideLooked;
                    insideDesktop += shown;
                    flat += !shown && near(seen, fillColour);
                }
            }
        }
        // A tip the panel showed may cover a little; the panel's place is the desktop.
        EXPECT_GE(desktopShown, looked * 97 / 100) << "picture " << pictures;
        EXPECT_GE(insideDesktop, insideLooked * 95 / 100) << "picture " << pictures;
        EXPECT_EQ(insideLooked > 0, recorded) << "the panel's place is in the pictures";
        EXPECT_LE(flat, insideLooked / 50) << "picture " << pictures << ": the panel's place is flat";
    });
    EXPECT_GE(pictures, 10);
    EXPECT_EQ(fileMode(recordings.filePath(files("*.mp4").first())), 0600);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}
