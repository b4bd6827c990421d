/*
 * Works the plug-in's windows with synthetic pointer, wheel and key input and reads the outcome
 * back through the window probe. The probe gives windows and items in the plug-in's logical
 * pixels; onScreen turns these into screen pixels for click and scrolledTo, while drag takes
 * screen pixels as they are. Steps that open or change a window end in a wait for it to settle, so
 * the caller gets a fresh snapshot and not the one from before the input. A step that cannot be
 * done returns an empty optional or false and leaves the assertion to the test.
 */
#include "tests/capture/shell/person_run.h"

#include "tests/capture/shell/plugin_windows.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/support/review_picture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>

#include <algorithm>
#include <cmath>
#include <fstream>

using namespace qx::testhost;
using qx::testsupport::ProbeItem;
using qx::testsupport::ProbeWindow;

namespace {

// The result points into window.items, so it is valid only as long as that snapshot lives.
const ProbeItem* tabStrip(const ProbeWindow& window)
{
    for (const ProbeItem& item : window.items)
        if (item.is(QStringLiteral("PageTabs")))
            return &item;
    return nullptr;
}

} // namespace

std::unique_ptr<StandInHost> PersonRun::startWith(const std::string& locale, const std::string& settings)
{
    FitStart how;
    how.settings = settings.empty() ? readFile(data / "capture.ini") : settings;
    how.patience = patience;
    auto host = start(locale, how);
    host->answerTool("clipboard_add_image", ToolAnswer::ok(json::Object{}));
    return host;
}

QPoint PersonRun::onScreen(QPointF logical) const
{
    const double factor = desktop.factor();
    // Rounded to the nearest pixel, not cut off: at a factor of 1.5 a logical 101 is 151.5 and
    // becomes 152.
    return QPoint(int(std::lround(logical.x() * factor)), int(std::lround(logical.y() * factor)));
}

void PersonRun::click(const ProbeWindow& window, const ProbeItem& item) const
{
    // Item rectangles are relative to the window, so its corner is added while both are still
    // logical; scaling comes last.
    const QPoint at = onScreen(QPointF(window.geometry.topLeft()) + item.rect.center());
    movePointer(at.x(), at.y());
    pressLeft(true);
    pressLeft(false);
}

void PersonRun::drag(QPoint from, QPoint to) const
{
    movePointer(from.x(), from.y());
    pressLeft(true);
    constexpr int steps = 24;
    for (int step = 1; step <= steps; ++step) {
        // Multiplying before dividing keeps the rounding from adding up, and the last step lands
        // exactly on `to`: over 100 pixels step 1 moves 4 and step 24 moves 100.
        movePointer(from.x() + (to.x() - from.x()) * step / steps, from.y() + (to.y() - from.y()) * step / steps);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10); // a hand's pace
    }
    pressLeft(false);
}

std::optional<ProbeWindow> PersonRun::settingsTab(
    StandInHost& host, int tab, const std::function<bool(const ProbeWindow&)>& ready)
{
    if (!host.request("showSettings", {}, patience))
        return std::nullopt;
    const auto shown = probe.waitSettled("CaptureSettingsWindow", patience);
    const ProbeItem* strip = shown ? tabStrip(*shown) : nullptr;
    if (!strip)
        return std::nullopt;
    // Tabs are told apart only by the order of the text items under the strip, so `tab` counts
    // those texts from 0.
    std::vector<const ProbeItem*> labels;
    for (const ProbeItem& label : shown->items)
        if (label.isText && shown->descends(label, *strip))
            labels.push_back(&label);
    if (int(labels.size()) <= tab)
        return std::nullopt;
    click(*shown, *labels[std::size_t(tab)]);
    // The click alone proves nothing; the strip must report the tab as current before `ready` is
    // asked about the page.
    return probe.waitSettled("CaptureSettingsWindow", patience, [&](const ProbeWindow& w) {
        const ProbeItem* current = tabStrip(w);
        return current && current->current == tab && (!ready || ready(w));
    });
}

std::optional<ProbeWindow> PersonRun::scrolledTo(const QString& name)
{
    const auto inView = [&name](const ProbeWindow& w) {
        const ProbeItem* item = w.find(name);
        const ProbeItem* view = w.find(QStringLiteral("captureSettingsFlick"));
        return item && view && view->rect.contains(item->rect);
    };
    // Each turn looks at a settled window before it sends one more notch, so a scroll still under
    // way is not mistaken for the final place. An item that never fits wholly inside the view ends
    // in nullopt after 60 notches.
    for (int notch = 0; notch < 60; ++notch) {
        const auto window = probe.waitSettled("CaptureSettingsWindow", patience);
        if (!window)
            return std::nullopt;
        if (inView(*window))
            return window;
        const ProbeItem* item = window->find(name);
        const ProbeItem* view = window->find(QStringLiteral("captureSettingsFlick"));
        if (!item || !view)
            return std::nullopt;
        const QPoint over = onScreen(QPointF(window->geometry.topLeft()) + view->rect.center());
        movePointer(over.x(), over.y());
        // X reports the wheel as buttons: 4 scrolls up, 5 down. An item whose top lies above the
        // view's top needs the wheel up.
        const uint8_t button = item->rect.top() < view->rect.top() ? 4 : 5;
        xpointer::send(XCB_BUTTON_PRESS, button);
        xpointer::send(XCB_BUTTON_RELEASE, button);
    }
    return std::nullopt;
}

std::optional<ProbeWindow> PersonRun::captureArea(StandInHost& host, QPoint from, QPoint to)
{
    const pid_t pid = host.process().pid();
    if (!host.request("action", {{"item", json::Object{{"id", "start"}}}}, patience))
        return std::nullopt;
    // A press sent before the overlay holds the pointer would go to whatever window lies below, so
    // the drag waits for it.
    if (!overlayTookThePointer(pid, patience, [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }))
        return std::nullopt;
    drag(from, to);
    // The toolbar can be found while it is still fading in, hence the opacity test besides the
    // selection.
    return probe.waitSettled("CaptureOverlay", patience, [](const ProbeWindow& w) {
        const ProbeItem* bar = w.find(QStringLiteral("captureToolbarRow1"));
        return bar && bar->opacity > 0.99 && w.find(QStringLiteral("captureSelection"));
    });
}

bool PersonRun::waitFor(const std::function<bool()>& done, std::chrono::milliseconds within)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The condition is tested before the deadline, so one that already holds succeeds even with no
    // time given, and one that comes true during the last round of events still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20); // polls the condition
    }
    return true;
}

namespace {

// A closed capture has put its overlay away: no window of the process covers the screen.
bool overlayGone(pid_t pid)
{
    const std::vector<PluginWindow> windows = pluginWindows(pid);
    // Only the width is compared, so a narrower window such as a small pin does not count as an
    // overlay, and a process with no windows passes.
    return std::none_of(windows.begin(), windows.end(), [](const PluginWindow& w) { return w.width >= 1920; });
}

} // namespace

bool PersonRun::captureClosed(StandInHost& host)
{
    return waitFor([pid = host.process().pid()] { return overlayGone(pid); });
}

bool PersonRun::cancelCapture(StandInHost& host)
{
    constexpr xcb_keysym_t escapeKey = 0xff1b;
    const pid_t pid = host.process().pid();
    XKeys keys;
    // The overlay is looked for before each press, so no Escape is sent once it has gone. Up to
    // four presses get 5 seconds each; the final wait then decides the result.
    for (int press = 0; press < 4 && !overlayGone(pid); ++press) {
        keys.type({escapeKey});
        waitFor([pid] { return overlayGone(pid); }, std::chrono::seconds(5));
    }
    return captureClosed(host);
}

std::pair<std::string, std::string> PersonRun::notice(StandInHost& host, std::chrono::milliseconds within)
{
    const auto message = host.waitNotification("quillet/notify", within);
    if (!message)
        return {};
    return {message->get("params").get("title").asString(), message->get("params").get("text").asString()};
}

void PersonRun::keepScreen(const std::string& name) const
{
    qx::testsupport::keepScreenForReview(desktop, QGuiApplication::primaryScreen()->geometry(), name);
}
