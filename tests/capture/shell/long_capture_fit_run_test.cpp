// A long capture started from the host's action item and dragged over the
// screen as a user does, in Chinese, English and Russian: the panel and the
// preview window beside the region hold every text whole. Review pictures go
// under tests/review/long-capture (a folder per desktop).
#include "tests/capture/shell/fit_run.h"
#include "tests/capture/shell/plugin_windows.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/fit_desktop.h"
#include "tests/support/review_picture.h"
#include "tests/support/window_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qx::testhost;
using qx::testsupport::fitProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;
using qx::testsupport::WindowProbe;

namespace {

constexpr auto patience = 60s;

class LongCaptureFitRun : public FitRun {
protected:
    // The probe gives the plug-in's own coordinates; the screen is in pixels.
    double scale() const { return desktop.factor(); }

    void keep(const ProbeWindow& window, const std::string& name) const
    {
        const double s = scale();
        const QRect g(QPoint(int(window.geometry.x() * s), int(window.geometry.y() * s)),
            QSize(int(std::ceil(window.geometry.width() * s)), int(std::ceil(window.geometry.height() * s))));
        qx::testsupport::keepScreenForReview(desktop, g, name);
    }

    // A long capture started from the launcher, its region dragged along `path`
    // (screen pixels), once its panel is up. A drag the overlay was not yet
    // taking leaves it up, and the user drags again.
    std::optional<ProbeWindow> longCapturePanel(StandInHost& host, std::initializer_list<std::pair<int, int>> path)
    {
        const pid_t pid = host.process().pid();
        movePointer(50, 50);
        if (!host.request("action", {{"item", json::Object{{"id", "long"}}}})
            || !overlayTookThePointer(
                pid, patience, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); })) {
            ADD_FAILURE() << "no long capture overlay\n" << host.process().fullLog();
            return std::nullopt;
        }
        bool taken = false;
        for (int attempt = 0; attempt < 10 && !taken; ++attempt) {
            dragLeft(path);
            const auto until = std::chrono::steady_clock::now() + 2s;
            while (!(taken = !overlayTakesThePointer(pid)) && std::chrono::steady_clock::now() < until)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        auto panel = taken ? probe.waitSettled("LongCapturePanel", patience) : std::nullopt;
        if (!panel)
            ADD_FAILURE() << "no long capture panel\n" << pointerAndWindows(pid) << host.process().fullLog();
        return panel;
    }

    // The preview once it shows as `ready` says; where it would cover the panel
    // it waits hidden, and the user shows it with the panel's switch.
    std::optional<ProbeWindow> shownPreview(
        const ProbeWindow& panel, const std::function<bool(const ProbeWindow&)>& ready = {})
    {
        if (auto preview = probe.waitSettled("longCapturePreview", 10s, ready))
            return preview;
        const QPoint toggle = panel.screenCenter(QStringLiteral("longCapturePreviewToggle"));
        movePointer(int(toggle.x() * scale()), int(toggle.y() * scale()));
        pressLeft(true);
        pressLeft(false);
        return probe.waitSettled("longCapturePreview", patience, ready);
    }
};

// The shown windows with their items' types, for a failure's message.
std::string shownWindows(const WindowProbe& probe)
{
    std::string all;
    for (const ProbeWindow& w : probe.windows()) {
        all += w.type.toStdString() + " \"" + w.name.toStdString() + "\":";
        for (const ProbeItem& i : w.items)
            all += " " + (i.types.isEmpty() ? std::string() : i.types.first().toStdString());
        all += "\n";
    }
    return all;
}

bool showsPicture(const ProbeWindow& w)
{
    return std::any_of(w.items.begin(), w.items.end(),
        [](const ProbeItem& i) { return i.is(QStringLiteral("qx::capture::CaptureImage")); });
}

TEST_F(LongCaptureFitRun, ThePanelAndThePreviewHoldTheirTexts)
{
    for (const char* locale : {"zh", "en", "ru"}) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        const auto panel = longCapturePanel(*host, {{300, 200}, {500, 400}, {900, 760}});
        ASSERT_TRUE(panel);
        keep(*panel, std::string("panel-") + locale);
        EXPECT_EQ(fitProblems(*panel, {QStringLiteral("longCaptureHint")}), std::vector<std::string>{});

        // Where the preview would cover the panel it waits hidden, and the user shows it.
        const auto preview = shownPreview(*panel, showsPicture);
        ASSERT_TRUE(preview) << shownWindows(probe) << host->process().fullLog();
        keep(*preview, std::string("preview-") + locale);
        const ProbeItem* size = preview->find(QStringLiteral("longCapturePreviewSize"));
        ASSERT_TRUE(size);
        EXPECT_TRUE(size->text.contains(QRegularExpression(QStringLiteral("[1-9]")))) << size->text.toStdString();
        EXPECT_EQ(fitProblems(*preview), std::vector<std::string>{});

        shutDown(*host);
    }
}

// A short region near the screen's left edge: the panel below it reaches past
// its right side, where the preview would stand. Shown, the preview leaves every
// control of the panel free, and both stay on the monitor.
TEST_F(LongCaptureFitRun, TheShownPreviewLeavesThePanelsControlsFree)
{
    for (const char* locale : {"zh", "ru"}) {
        SCOPED_TRACE(locale);
        auto host = start(locale);
        const auto panel = longCapturePanel(*host, {{40, 150}, {200, 300}, {360, 420}});
        ASSERT_TRUE(panel);
        const auto preview = shownPreview(*panel);
        ASSERT_TRUE(preview) << shownWindows(probe);
        keep(*preview, std::string("beside-panel-preview-") + locale);
        EXPECT_FALSE(preview->geometry.intersects(panel->geometry))
            << "preview " << preview->geometry.x() << "," << preview->geometry.y() << " " << preview->geometry.width()
            << "x" << preview->geometry.height() << ", panel " << panel->geometry.x() << "," << panel->geometry.y()
            << " " << panel->geometry.width() << "x" << panel->geometry.height();
        const QRect monitor = QGuiApplication::primaryScreen()->geometry();
        const QRect logicalMonitor(monitor.topLeft() / scale(), monitor.size() / scale());
        for (const ProbeWindow* w : std::initializer_list<const ProbeWindow*>{&*panel, &*preview})
            EXPECT_TRUE(logicalMonitor.contains(w->geometry)) << w->type.toStdString();
        shutDown(*host);
    }
}

} // namespace
