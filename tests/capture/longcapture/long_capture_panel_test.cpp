// The long capture's own windows on a real X server: the panel beside the
// region, the four edge strips and the run's Esc and Enter.
#include "capture/longcapture/capture_exclusion.h"
#include "capture/longcapture/long_capture.h"
#include "capture/longcapture/long_capture_frames.h"
#include "capture/recording/edge_windows.h"
#include "capture/uikit/quillet_module.h"
#include "capture/util/capture_geometry.h"

#include "tests/capture/longcapture/event_loop.h"
#include "tests/capture/longcapture/scrolling_window.h"
#include "tests/capture/longcapture/slow_window_manager.h"
#include "tests/capture/longcapture/synthetic_page.h"
#include "tests/capture/uikit/xtest_keys.h"

#include "qx/platform/capture_exclusion.h"
#include "qx/platform/hotkeys.h"
#include "qx/platform/screen.h"
#include "qx/platform/window.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qx::capture {
namespace {

using long_capture_test::processUntil;

// Hands out one frame of the page again and again: a screen that stands still.
class StillStream final : public scroll::FrameStream {
public:
    explicit StillStream(QImage frame)
        : frame_(std::move(frame))
    {
    }
    Frame next(std::uint64_t lastSeen, int timeoutMs) override
    {
        if (lastSeen == 0)
            return {frame_, 1};
        std::unique_lock hold(lock_);
        wake_.wait_for(hold, std::chrono::milliseconds(std::max(timeoutMs, 0)));
        return {};
    }
    bool isHdr() const override { return false; }

private:
    QImage frame_;
    std::mutex lock_;
    std::condition_variable wake_;
};

QRect monitorRect()
{
    const auto list = platform::screen::monitors();
    if (list.empty())
        return {};
    return QRect(list[0].rect.x, list[0].rect.y, list[0].rect.width, list[0].rect.height);
}

class LongCapturePanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = std::make_unique<QQmlEngine>();
        uikit::prepareEngine(*engine);
        LongCapture::Callbacks callbacks;
        callbacks.deliver = [this](const QImage& picture, LongCapture::Output, QPoint) { delivered = picture; };
        callbacks.finished = [this] { ++finishes; };
        const QImage frame = page.frame(0);
        capture = std::make_unique<LongCapture>(engine.get(),
            longCaptureFrames([frame](const QRect&) { return std::make_unique<StillStream>(frame); }), callbacks);
    }

    void startAndWaitForThePanel()
    {
        capture->start(region, monitorRect(), 1.0);
        ASSERT_TRUE(capture->isRunning());
        ASSERT_TRUE(processUntil([&] { return capture->panel() && capture->panel()->isVisible(); }));
    }

    void aBusyManagerPutsThePanelBesideTheRegionLate(bool tellsFramedPlace);

    const SyntheticPage page{1200};
    const QRect region{400, 300, SyntheticPage::width, SyntheticPage::viewHeight};
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<LongCapture> capture;
    QImage delivered;
    int finishes = 0;
};

TEST_F(LongCapturePanelTest, ARunShowsItsEdgesAndThePanelBesideTheRegion)
{
    startAndWaitForThePanel();
    const recording::EdgeWindows* edges = capture->edges();
    ASSERT_TRUE(edges);
    const EdgeStrips strips = edgeRects(region, monitorRect(), 2);
    const QRect expected[] = {strips.top, strips.bottom, strips.left, strips.right};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t id = edges->windows()[i]->nativeId();
        ASSERT_NE(id, 0u) << "strip " << i;
        ASSERT_TRUE(processUntil([&] {
            const auto facts = platform::windowFacts(id);
            return facts && facts->mapped
                && QRect(facts->rect.x, facts->rect.y, facts->rect.width, facts->rect.height) == expected[i];
        })) << "strip "
            << i;
        EXPECT_EQ(platform::windowFacts(id)->className, "QuilletLongCaptureEdge");
    }
    QQuickWindow* panel = capture->panel();
    const QRect panelRect = panel->frameGeometry();
    EXPECT_FALSE(panelRect.intersects(region.adjusted(-2, -2, 2, 2)));
    EXPECT_TRUE(panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    ASSERT_TRUE(capture->previewWindow());
    EXPECT_EQ(capture->previewWindow()->objectName(), QStringLiteral("longCapturePreview"));

    capture->cancel();
    EXPECT_FALSE(panel->isVisible());
    ASSERT_TRUE(processUntil([&] { return finishes == 1; }));
    for (const auto& window : edges->windows()) {
        ASSERT_TRUE(processUntil([&] {
            const auto facts = platform::windowFacts(window->nativeId());
            return facts && !facts->mapped;
        }));
    }
    EXPECT_TRUE(delivered.isNull());
}

TEST_F(LongCapturePanelTest, StripsPushedOntoTheRegionAtTheMonitorsCornerAreNotDrawn)
{
    const QRect corner(0, 0, SyntheticPage::width, SyntheticPage::viewHeight);
    capture->start(corner, monitorRect(), 1.0);
    ASSERT_TRUE(processUntil([&] { return capture->panel() && capture->panel()->isVisible(); }));
    const auto mapped = [&](std::size_t i) {
        const auto facts = platform::windowFacts(capture->edges()->windows()[i]->nativeId());
        return facts && facts->mapped;
    };
    // Top and left lie on the region; bottom and right outside it.
    ASSERT_TRUE(processUntil([&] { return mapped(1) && mapped(3); }));
    EXPECT_FALSE(mapped(0));
    EXPECT_FALSE(mapped(2));
    capture->cancel();
    ASSERT_TRUE(processUntil([&] { return finishes == 1; }));
}

TEST_F(LongCapturePanelTest, OverTheWindowThatHoldsTheRegionStripsAndPanelAreLeftOutWhereTheyLieOnIt)
{
    // A page window at the monitor's corner holds the region: the frames come
    // from it, so the strips pushed onto the region are drawn too.
    const ScrollingWindow page(0, 0, 1200, 40);
    const QRect corner(0, 0, SyntheticPage::width, SyntheticPage::viewHeight);
    capture->start(corner, monitorRect(), 1.0);
    ASSERT_TRUE(processUntil([&] { return capture->panel() && capture->panel()->isVisible(); }));
    const auto affinityOf = [&](std::size_t i) {
        return platform::displayAffinity(capture->edges()->windows()[i]->nativeId()).value_or(99);
    };
    const auto mapped = [&](std::size_t i) {
        const auto facts = platform::windowFacts(capture->edges()->windows()[i]->nativeId());
        return facts && facts->mapped;
    };
    ASSERT_TRUE(processUntil([&] { return mapped(0) && mapped(1) && mapped(2) && mapped(3); }));
    ASSERT_TRUE(processUntil([&] { return affinityOf(0) == platform::affinity::excludeFromCapture; }));
    EXPECT_EQ(affinityOf(2), platform::affinity::excludeFromCapture); // left, on the region
    EXPECT_EQ(affinityOf(1), platform::affinity::none); // bottom, beside it
    EXPECT_EQ(affinityOf(3), platform::affinity::none);

    // The panel moved onto the region is left out, and back beside it no more.
    QQuickWindow* panel = capture->panel();
    const QPoint beside = panel->position();
    const auto panelAffinity = [&] { return platform::displayAffinity(platform::WindowId(panel->winId())); };
    EXPECT_EQ(panelAffinity(), platform::affinity::none);
    panel->setPosition(40, 60);
    EXPECT_TRUE(processUntil([&] { return panelAffinity() == platform::affinity::excludeFromCapture; }));
    panel->setPosition(beside);
    EXPECT_TRUE(processUntil([&] { return panelAffinity() == platform::affinity::none; }));

    capture->cancel();
    ASSERT_TRUE(processUntil([&] { return finishes == 1; }));
    // With no run every window's affinity is none again.
    EXPECT_EQ(affinityOf(0), platform::affinity::none);
}

// The manager frames the panel at the monitor's corner, on this region, and
// moves the frame beside the region only later, as a starved one does seconds
// late, telling the panel nothing of that move: Qt keeps the place the
// panel was moved to, or, told where the frame first stood, that corner.
void LongCapturePanelTest::aBusyManagerPutsThePanelBesideTheRegionLate(bool tellsFramedPlace)
{
    const SlowWindowManager manager(std::chrono::milliseconds(2500), tellsFramedPlace);
    ASSERT_TRUE(manager.manages());
    const QRect corner(0, 0, SyntheticPage::width, SyntheticPage::viewHeight);
    capture->start(corner, monitorRect(), 1.0);
    QQuickWindow* panel = capture->panel();
    ASSERT_TRUE(panel);
    const QRect beside(panel->position(), panel->size());
    ASSERT_FALSE(beside.intersects(corner));
    ASSERT_TRUE(processUntil([&] { return panel->isVisible(); }));
    ASSERT_TRUE(processUntil([&] { return windowRect(panel) == QRect(0, 0, 1, 1); }));
    // Meanwhile the preview is shown, and the windows are looked at again.
    QQuickWindow* preview = capture->previewWindow();
    ASSERT_TRUE(preview);
    preview->show();
    const auto panelAffinity = [&] { return platform::displayAffinity(platform::WindowId(panel->winId())); };
    ASSERT_TRUE(processUntil([&] { return panelAffinity() == platform::affinity::excludeFromCapture; }));

    ASSERT_TRUE(processUntil([&] { return windowRect(panel) == beside; }));
    EXPECT_TRUE(processUntil([&] { return panelAffinity() == platform::affinity::none; }))
        << "Qt has the panel at " << panel->x() << "," << panel->y();
    capture->cancel();
    ASSERT_TRUE(processUntil([&] { return finishes == 1; }));
}

TEST_F(LongCapturePanelTest, APanelABusyManagerPutsBesideTheRegionLateIsNotLeftOut)
{
    aBusyManagerPutsThePanelBesideTheRegionLate(false);
}

TEST_F(LongCapturePanelTest, APanelABusyManagerPutsBesideTheRegionLateIsNotLeftOutThoughQtHasItOnTheRegion)
{
    aBusyManagerPutsThePanelBesideTheRegionLate(true);
}

TEST_F(LongCapturePanelTest, EnterFinishesAndEscapeCancelsFromAnyProgram)
{
    struct Case {
        const char* key;
        bool picture;
    } cases[] = {{"Return", true}, {"Escape", false}};
    for (const Case& c : cases) {
        delivered = QImage();
        const int before = finishes;
        startAndWaitForThePanel();
        ASSERT_TRUE(pressChord({QLatin1String(c.key)}));
        ASSERT_TRUE(processUntil([&] { return finishes == before + 1; })) << c.key;
        EXPECT_EQ(!delivered.isNull(), c.picture) << c.key;
        if (c.picture) {
            EXPECT_EQ(delivered.size(), region.size());
        }
    }
    // The keys are free again once no run holds them.
    platform::GlobalHotkeys other([](int) {});
    EXPECT_EQ(other.probe(platform::hotkey::noRepeat, 0x1B), platform::error::success);
    EXPECT_EQ(other.probe(platform::hotkey::noRepeat, 0x0D), platform::error::success);
}

} // namespace
} // namespace qx::capture

// The windows need the application for the whole run and go before it.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
