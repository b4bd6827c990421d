// A whole-screen recording through the real plug-in: the panel stays on the
// screen, in reach, while the pictures show the desktop under it instead. As
// a pill at the recorded monitor's edge, or whole on another monitor, it fits
// its words and its tips' in every language, stays on its monitor and keeps
// the keyboard.
#include "tests/capture/screen/x_display.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"

#include "backdrop.h"
#include "mp4_probe.h"
#include "recording_run.h"
#include "tests/support/compositor.h"
#include "tests/support/fit_desktop.h"
#include "tests/support/review_picture.h"
#include "tests/support/window_manager.h"

#include <QDir>
#include <QImage>

#include <algorithm>

using namespace qx::testhost;

namespace {

constexpr std::uint32_t fillColour = 0x2B2B2B; // what a kept-out place is when nothing can fill it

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
    qx::testsupport::keepForReview(desktop, picture, name + "-" + locale);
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
    keys.type({0xff09, 0xff09, 0x20});
    // Started once the panel tells the whole monitor's size, as a person waits to see it.
    const QString wholeSize = QStringLiteral("%1 × %2 ").arg(monitor.width()).arg(monitor.height());
    ASSERT_TRUE(probe.waitWindow("RecordingPanel", 30s,
        [&](const qx::testsupport::ProbeWindow& w) {
            return std::any_of(
                w.items.begin(), w.items.end(), [&](const auto& item) { return item.text.startsWith(wholeSize); });
        }))
        << "the panel never offered the whole monitor\n"
        << host->process().log();
    keys.type({0xff0d});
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
    ASSERT_TRUE(eventually([&] { return files("*.mp4").size() == 1 && files("*.partial.mp4").isEmpty(); }))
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
