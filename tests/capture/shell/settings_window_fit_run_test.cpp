// The capture settings window as a user handles it, in Chinese, English and
// Russian: dragged by its title bar, gone through with Tab, and a key box
// clicked to record. Review pictures go under tests/review/settings.
#include "tests/capture/shell/fit_run.h"
#include "tests/capture/shell/plugin_windows.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/host/stand_in_host.h"
#include "tests/support/fit_desktop.h"
#include "tests/support/review_picture.h"
#include "tests/support/window_probe.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <optional>

using namespace qx::testhost;
using qx::testsupport::fitProblems;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

constexpr auto patience = 60s;
constexpr xcb_keysym_t tabKey = 0xff09, escapeKey = 0xff1b;
const char* const locales[] = {"zh", "en", "ru"};

// Runs the test's own events until `done` holds or `within` has passed.
bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds within = patience)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class SettingsWindowFitRun : public FitRun {
protected:
    void SetUp() override
    {
        FitRun::SetUp();
        manager = desktop.managerUnlessRunning();
        ASSERT_TRUE(!manager || manager->manages()) << manager->failure();
    }

    struct Opened {
        std::unique_ptr<StandInHost> host;
        std::optional<ProbeWindow> window; // once it has the keyboard, as a person waits for it
    };
    Opened open(const std::string& locale)
    {
        std::filesystem::remove(data / "state.ini"); // a new user's window, not the place the last one left
        FitStart how;
        how.patience = patience;
        Opened opened{start(locale, how), std::nullopt};
        EXPECT_TRUE(opened.host->request("showSettings", {}, patience));
        opened.window = probe.waitSettled("CaptureSettingsWindow", patience);
        const pid_t pid = opened.host->process().pid();
        if (opened.window && !waitFor([&] { return focusOwner() == pid; })) // the window is its only one
            ADD_FAILURE() << "the settings window never got the keyboard: " << pointerAndWindows(pid);
        return opened;
    }

    // Where a logical point of the window lies on the screen.
    QPoint onScreen(const ProbeWindow& window, QPointF at) const
    {
        const QPointF global = QPointF(window.geometry.topLeft()) + at;
        return QPoint(int(std::lround(global.x() * desktop.factor())), int(std::lround(global.y() * desktop.factor())));
    }

    // A click at a logical point of the window.
    void click(const ProbeWindow& window, QPointF at) const
    {
        const QPoint on = onScreen(window, at);
        movePointer(on.x(), on.y());
        pressLeft(true);
        pressLeft(false);
    }

    // Clicks the tab's label and returns the window once it shows that tab.
    std::optional<ProbeWindow> showTab(const ProbeWindow& window, std::size_t tab) const
    {
        std::vector<QPointF> labels;
        for (const ProbeItem& strip : window.items)
            if (strip.is(QStringLiteral("PageTabs")))
                for (const ProbeItem& label : window.items)
                    if (label.isText && window.descends(label, strip))
                        labels.push_back(label.rect.center());
        if (tab >= labels.size())
            return std::nullopt;
        click(window, labels[tab]);
        return probe.waitSettled("CaptureSettingsWindow", patience, [&](const ProbeWindow& w) {
            for (const ProbeItem& item : w.items)
                if (item.is(QStringLiteral("PageTabs")))
                    return item.current == int(tab);
            return false;
        });
    }

    void keep(const ProbeWindow& window, const std::string& name) const
    {
        const QPoint corner = onScreen(window, QPointF());
        const QPoint end = onScreen(window, QPointF(window.geometry.width(), window.geometry.height()));
        qx::testsupport::keepScreenForReview(desktop, QRect(corner, end - QPoint(1, 1)), name);
    }

    // The share of the page's pixels, below the title bar, that differ from its
    // top-left one as the screen shows them.
    double pageInk(const ProbeWindow& window) const
    {
        const QPoint corner = onScreen(window, QPointF(0, 48));
        const QPoint end = onScreen(window, QPointF(window.geometry.width(), window.geometry.height()));
        const QImage shown = QGuiApplication::primaryScreen()
                                 ->grabWindow(0, corner.x(), corner.y(), end.x() - corner.x(), end.y() - corner.y())
                                 .toImage();
        if (shown.isNull())
            return 0;
        const QRgb ground = shown.pixel(2, 2);
        qint64 ink = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                ink += shown.pixel(x, y) != ground;
        return double(ink) / double(qint64(shown.width()) * shown.height());
    }

    std::unique_ptr<qx::testsupport::WindowManager> manager; // unless the whole run has one
};

// The settings window's place on the screen as the X server has it (its
// frame's, under a window manager).
std::optional<QRect> serverPlace(pid_t pid, const QString& title)
{
    for (const PluginWindow& w : shownPluginWindows(pid))
        if (QString::fromStdString(w.title).startsWith(title))
            return QRect(w.x, w.y, w.width, w.height);
    return std::nullopt;
}

// A press on the title bar, away from its buttons, and a drag in twenty steps
// (long and short ones, each way, the shortest passing the drag distance only
// after some steps): the window moves exactly as far, whether the window
// manager moves it or the window itself.
TEST_F(SettingsWindowFitRun, ATitleBarDragMovesTheWindowExactlyByThePointersWay)
{
    const QPoint drags[] = {{200, 100}, {-137, 41}, {53, 17}};
    for (std::size_t round = 0; round < std::size(locales); ++round) {
        const char* const locale = locales[round];
        const QPoint by = drags[round];
        SCOPED_TRACE(locale);
        auto [host, window] = open(locale);
        ASSERT_TRUE(window) << host->process().fullLog();
        const pid_t pid = host->process().pid();
        const ProbeItem* bar = nullptr;
        for (const ProbeItem& item : window->items)
            if (item.is(QStringLiteral("TitleBar")))
                bar = &item;
        ASSERT_TRUE(bar);
        const QString title = window->title.left(4);
        const std::optional<QRect> before = serverPlace(pid, title);
        ASSERT_TRUE(before) << pointerAndWindows(pid);
        EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(*before)) << "it opens off its monitor";
        const QPoint from
            = onScreen(*window, QPointF(bar->rect.x() + bar->rect.width() * 0.45, bar->rect.center().y()));
        movePointer(from.x(), from.y());
        pressLeft(true);
        for (int step = 1; step <= 20; ++step)
            movePointer(from.x() + by.x() * step / 20, from.y() + by.y() * step / 20);
        // A manager follows the pointer from when it takes the move over: the
        // pointer stirs on the spot until the window has come along.
        const QPoint to = from + by;
        std::optional<QRect> after;
        const bool followed = waitFor(
            [&] {
                after = serverPlace(pid, title);
                if (after && after->topLeft() - before->topLeft() == by)
                    return true;
                movePointer(to.x() + 1, to.y());
                movePointer(to.x(), to.y());
                return false;
            },
            15s);
        pressLeft(false);
        ASSERT_TRUE(after);
        EXPECT_TRUE(followed) << "moved by " << after->x() - before->x() << "," << after->y() - before->y()
                              << " for a drag of " << by.x() << "," << by.y();
        // It stays where the drag left it.
        EXPECT_TRUE(waitFor([&] { return probe.waitSettled("CaptureSettingsWindow", patience).has_value(); }));
        const std::optional<QRect> settled = serverPlace(pid, title);
        ASSERT_TRUE(settled);
        EXPECT_EQ(settled->topLeft() - before->topLeft(), by);
        EXPECT_EQ(settled->size(), before->size());
        shutDown(*host);
    }
}

// Where the control with the keyboard focus shows in the part of the window
// that scrolls: the deepest item with the focus there, with the kit's ring
// round it where it has one; nullopt when the focus is elsewhere.
std::optional<QRectF> focusedInView(const ProbeWindow& window, const ProbeItem& view)
{
    const ProbeItem* focused = nullptr;
    for (const ProbeItem& item : window.items)
        if (item.activeFocus && window.descends(item, view) && &item != &view)
            focused = &item;
    if (!focused)
        return std::nullopt;
    QRectF shown = focused->rect;
    for (const ProbeItem& item : window.items)
        if (item.is(QStringLiteral("FocusRing")) && window.descends(item, *focused))
            shown = shown.united(item.rect);
    return shown;
}

// Every tab gone through with Tab from its top until the focus comes round
// again: each control the focus reaches shows whole, its ring too, inside the
// part of the window that scrolls.
TEST_F(SettingsWindowFitRun, TabShowsEveryControlItReachesWhole)
{
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto [host, window] = open(locale);
        ASSERT_TRUE(window) << host->process().fullLog();
        XKeys keys;
        int reached = 0, belowTheFold = 0, tabs = 0;
        for (std::optional<ProbeWindow> shown; (shown = showTab(*window, std::size_t(tabs))); ++tabs) {
            SCOPED_TRACE(tabs);
            window = shown;
            std::vector<QRectF> seen;
            int elsewhere = 0; // presses in a row that left the focus outside the scrolling part
            for (int press = 0; press < 80 && elsewhere < 3; ++press) {
                keys.type({tabKey});
                // Each press is looked at once the view has settled where the focus took it;
                // a control is known by its place in the scrolled content.
                const QRectF last = seen.empty() ? QRectF() : seen.back();
                std::optional<QRectF> shown;
                QRectF view;
                double scrolled = 0;
                const auto moved = probe.waitSettled("CaptureSettingsWindow", 5s, [&](const ProbeWindow& w) {
                    const ProbeItem* flick = w.find("captureSettingsFlick");
                    if (!flick)
                        return false;
                    view = flick->rect;
                    scrolled = flick->contentY;
                    shown = focusedInView(w, *flick);
                    return !shown || shown->translated(0, scrolled) != last;
                });
                if (!moved)
                    break; // a control that keeps Tab for itself
                if (!shown) {
                    ++elsewhere;
                    continue;
                }
                elsewhere = 0;
                if (!seen.empty() && shown->translated(0, scrolled) == seen.front())
                    break; // round again
                seen.push_back(shown->translated(0, scrolled));
                ++reached;
                belowTheFold += scrolled > 0.5;
                if (!(shown->top() >= view.top() - 0.5 && shown->bottom() <= view.bottom() + 0.5)) {
                    keep(*moved, std::string("tab-cut-") + locale + "-" + std::to_string(tabs));
                    ADD_FAILURE() << "the focused control at " << shown->x() << "," << shown->y() << " "
                                  << shown->width() << "x" << shown->height() << " is cut by the view from "
                                  << view.top() << " to " << view.bottom() << " after " << press + 1 << " Tab";
                }
            }
        }
        EXPECT_GE(tabs, 5) << "the tabs were not all shown";
        EXPECT_GT(reached, 10) << "Tab reached hardly any control";
        EXPECT_GT(belowTheFold, 0) << "Tab never went below the first screenful";
        shutDown(*host);
    }
}

// A key box clicked to record shows its whole prompt: the hotkeys' boxes on
// the first tab and the capture's key boxes on the second.
TEST_F(SettingsWindowFitRun, AKeyBoxRecordingShowsItsWholePrompt)
{
    for (const char* locale : locales) {
        SCOPED_TRACE(locale);
        auto [host, window] = open(locale);
        ASSERT_TRUE(window) << host->process().fullLog();
        const auto recording = [](const ProbeWindow& w) { return w.find("recorderLabel") != nullptr; };
        const ProbeItem* box = nullptr;
        for (const ProbeItem& item : window->items)
            if (item.is(QStringLiteral("HotkeyRecorder")) && !box)
                box = &item;
        ASSERT_TRUE(box);
        click(*window, box->rect.center());
        const auto hotkeyBox = probe.waitSettled("CaptureSettingsWindow", patience, recording);
        ASSERT_TRUE(hotkeyBox);
        keep(*hotkeyBox, std::string("hotkey-box-") + locale);
        EXPECT_EQ(fitProblems(*hotkeyBox), std::vector<std::string>{});
        XKeys().type({escapeKey});
        ASSERT_TRUE(
            probe.waitSettled("CaptureSettingsWindow", patience, [&](const ProbeWindow& w) { return !recording(w); }));

        // The capture's keys, on the second tab.
        const auto keysTab = showTab(*hotkeyBox, 1);
        ASSERT_TRUE(keysTab && keysTab->find("captureKeyPin"));
        click(*keysTab, keysTab->find("captureKeyPin")->rect.center());
        const auto keyBox = probe.waitSettled("CaptureSettingsWindow", patience, recording);
        ASSERT_TRUE(keyBox);
        keep(*keyBox, std::string("key-box-") + locale);
        EXPECT_EQ(fitProblems(*keyBox), std::vector<std::string>{});
        XKeys().type({escapeKey});
        shutDown(*host);
    }
}

// Closed, the window gives its graphics and its page back after 20 s; the next
// show brings the same window back with its page on the tab it showed, drawn.
TEST_F(SettingsWindowFitRun, AfterItsGraphicsWentTheSameWindowShowsItsPageAgain)
{
    auto [host, window] = open("zh");
    ASSERT_TRUE(window) << host->process().fullLog();
    const auto keysTab = showTab(*window, 1);
    ASSERT_TRUE(keysTab && keysTab->find("captureKeyPin"));
    const pid_t pid = host->process().pid();
    const auto shownId = [&]() -> std::uint32_t {
        for (const PluginWindow& w : shownPluginWindows(pid))
            if (QString::fromStdString(w.title).startsWith(window->title))
                return w.id;
        return 0;
    };
    const std::uint32_t id = shownId();
    ASSERT_NE(id, 0u);
    const double inkBefore = pageInk(*keysTab);
    ASSERT_GT(inkBefore, 0.01);
    XKeys().type({escapeKey});
    ASSERT_TRUE(waitFor([&] { return shownId() == 0; })) << "Escape did not close the window";
    ASSERT_TRUE(host->process().waitForLog("the settings window gave its graphics and pages back", patience))
        << host->process().fullLog();

    ASSERT_TRUE(host->request("showSettings", {}, patience));
    const auto again = probe.waitSettled(
        "CaptureSettingsWindow", patience, [](const ProbeWindow& w) { return w.find("captureKeyPin") != nullptr; });
    ASSERT_TRUE(again) << "the page came back on another tab, or not at all";
    EXPECT_EQ(shownId(), id) << "the same window shows again";
    EXPECT_NEAR(pageInk(*again), inkBefore, inkBefore * 0.2) << "the page is drawn as it was";
    keep(*again, "shown-again-after-release");
    EXPECT_EQ(fitProblems(*again), std::vector<std::string>{});
    shutDown(*host);
}

} // namespace
