#pragma once

// The plug-in as a person works it on the fit run's desktop: the settings
// window's tabs and controls clicked, dragged and scrolled to through XTest
// where the window probe shows them, a capture started from the launcher and
// its area dragged out, restarts on the same data folder, and the notices
// the host is sent.

#include "tests/capture/shell/fit_run.h"

#include <QtGui/QImage>

#include <optional>
#include <string>
#include <utility>

class PersonRun : public FitRun {
protected:
    static constexpr std::chrono::milliseconds patience{60000};

    // The plug-in with capture.ini as `settings`, or as the last run left it when empty.
    std::unique_ptr<qx::testhost::StandInHost> startWith(const std::string& locale, const std::string& settings = {});

    // Where a point the probe gives (the plug-in's pixels) is on the screen.
    QPoint onScreen(QPointF logical) const;
    void click(const qx::testsupport::ProbeWindow& window, const qx::testsupport::ProbeItem& item) const;
    // The left button held from one screen point to the other, in small steps as a hand moves.
    void drag(QPoint from, QPoint to) const;

    // The settings window on its tab `tab` (as the page lists them), once `ready` holds for it.
    std::optional<qx::testsupport::ProbeWindow> settingsTab(qx::testhost::StandInHost& host, int tab,
        const std::function<bool(const qx::testsupport::ProbeWindow&)>& ready = {});
    // The settings window scrolled by the wheel until the named item lies in its view.
    std::optional<qx::testsupport::ProbeWindow> scrolledTo(const QString& name);

    // A capture started from the launcher with the area between two screen points selected,
    // once its toolbar is up.
    std::optional<qx::testsupport::ProbeWindow> captureArea(qx::testhost::StandInHost& host, QPoint from, QPoint to);
    // Waits until the capture has put its overlay away, so that the next one can start.
    static bool captureClosed(qx::testhost::StandInHost& host);
    // Escape until it has.
    static bool cancelCapture(qx::testhost::StandInHost& host);

    // Waits until `done` holds, the test's own events running meanwhile; false when it did not within `within`.
    static bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds within = patience);

    // The next "quillet/notify" as {title, text}; empty when none comes within `within`.
    static std::pair<std::string, std::string> notice(
        qx::testhost::StandInHost& host, std::chrono::milliseconds within = std::chrono::seconds(10));
    // Keeps what the screen shows for review.
    void keepScreen(const std::string& name) const;
};
