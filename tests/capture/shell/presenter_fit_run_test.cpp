// The presenter's toolbar on a small monitor (1280 x 720), opened from the
// host's action and taken into through mode by a click on its button, in
// Chinese, English and Russian: the toolbar with each of its hints stays on
// the monitor and holds every text whole. Review pictures go under
// tests/review/presenter-fit (a folder per desktop).
#include "tests/capture/screen/x_display.h"
#include "tests/capture/shell/fit_run.h"
#include "tests/capture/shell/plugin_windows.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/support/review_picture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

using namespace qx::testhost;
using qx::testsupport::fitProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

constexpr auto patience = 60s;
const QRect smallMonitor(0, 0, 1280, 720);

// The screen is one 1280 x 720 monitor, set before any window manager or
// plug-in starts, as at a log-in.
class SmallMonitor : public ::testing::Environment {
public:
    void SetUp() override
    {
        screen_test::XDisplay display;
        display.setMonitor("small", smallMonitor, true);
        display.sync();
    }
};
const ::testing::Environment* const smallMonitorSet = ::testing::AddGlobalTestEnvironment(new SmallMonitor);

class PresenterFitRun : public FitRun {
protected:
    double scale() const { return desktop.factor(); }
    QRect onScreen(const QRect& logical) const
    {
        const double s = scale();
        return QRect(int(std::lround(logical.x() * s)), int(std::lround(logical.y() * s)),
            int(std::lround(logical.width() * s)), int(std::lround(logical.height() * s)));
    }

    // The toolbar once `ready` holds and its window has taken the size its
    // content asks for (a window manager answers a resize a while later); the
    // last settled look when it never did, for its problems to be told.
    std::optional<ProbeWindow> settledWhole(const std::function<bool(const ProbeWindow&)>& ready) const
    {
        if (auto whole = probe.waitSettled(
                "PresenterToolbar", patience, [&](const ProbeWindow& w) { return ready(w) && fitProblems(w).empty(); }))
            return whole;
        return probe.waitSettled("PresenterToolbar", patience, ready);
    }

    void keep(const ProbeWindow& window, const std::string& name) const
    {
        qx::testsupport::keepScreenForReview(desktop, onScreen(window.geometry), name);
    }
};

// The toolbar has come to rest from its fade-in and slide.
bool atRest(const ProbeWindow& w)
{
    const ProbeItem* column = w.find(QStringLiteral("presenterColumn"));
    return column && column->rect.y() == 0 && column->opacity == 1;
}

bool showsLine(const ProbeWindow& w)
{
    return atRest(w) && w.find(QStringLiteral("presenterLine")) != nullptr;
}

// The line shows the through hint: the one that names the presenter's hotkey.
bool showsThroughHint(const ProbeWindow& w)
{
    for (const ProbeItem& item : w.items) {
        if (item.isText && item.text.contains(QLatin1String("Ctrl+Alt+D")))
            return atRest(w);
    }
    return false;
}

TEST_F(PresenterFitRun, TheThroughHintStaysOnASmallMonitorWhole)
{
    for (const char* locale : {"zh", "en", "ru"}) {
        SCOPED_TRACE(locale);
        // Each hint shows once: a fresh presenter.ini shows them again.
        std::filesystem::remove(data / "presenter.ini");
        FitStart how;
        how.settings += "PresentHotkey=Ctrl+Alt+D\n";
        auto host = start(locale, how);
        movePointer(640, 400);
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "present"}}}}));
        // The record hint shows first; then through mode brings its own.
        const auto opened = settledWhole(showsLine);
        ASSERT_TRUE(opened) << host->process().fullLog();
        keep(*opened, std::string("opened-") + locale);
        EXPECT_EQ(fitProblems(*opened), std::vector<std::string>{});
        EXPECT_TRUE(smallMonitor.contains(onScreen(opened->geometry)));
        const ProbeItem* through = opened->find(QStringLiteral("presenterThrough"));
        ASSERT_TRUE(through);
        const QPoint button = opened->screenCenter(*through);
        movePointer(int(std::lround(button.x() * scale())), int(std::lround(button.y() * scale())));
        // A click as a hand makes it: the window manager passes on a press it took a look at.
        pressLeft(true);
        std::this_thread::sleep_for(100ms);
        pressLeft(false);
        // The pointer leaves the button, so the line shows the hint, not the button's name.
        movePointer(640, 600);
        const auto hinted = settledWhole(showsThroughHint);
        ASSERT_TRUE(hinted) << host->process().fullLog();
        keep(*hinted, std::string("through-") + locale);
        EXPECT_EQ(fitProblems(*hinted), std::vector<std::string>{});
        const QRect placed = onScreen(hinted->geometry);
        EXPECT_TRUE(smallMonitor.contains(placed))
            << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
        shutDown(*host);
    }
}

} // namespace
