/*
 * Carries the recording check over the end of a take and from the first take into the second.
 * takeFinished works on a TakeState that the running check fills beforehand: after the first
 * finished take it keeps that file's path and size, checks that the settings survived, and starts
 * another take by clicking. After the second, or after a failure, it gives its verdict and quits
 * the event loop. The two helpers serve the recorder's click hook and the reading of the range
 * buttons.
 */
#include "capture/preview/recording_checks.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_window.h"

#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace qx::captureplugin::preview {

using capture::Recorder;

bool attachClicks(
    std::unique_ptr<capture::recording::RawClickWindow>& slot, std::shared_ptr<capture::recording::ClickStream> stream)
{
    // The old window goes before a new one is made, so the slot never holds two; with no stream,
    // ending here counts as success.
    slot.reset();
    if (!stream)
        return true;
    slot = std::make_unique<capture::recording::RawClickWindow>(std::move(stream));
    return slot->registered();
}

bool areaChecked(QObject* root, bool fullScreen)
{
    if (!root)
        return false;
    auto* area = root->findChild<QQuickItem*>(QStringLiteral("recordingArea"));
    auto* whole = root->findChild<QQuickItem*>(QStringLiteral("recordingFullScreen"));
    // Both buttons are compared, so a panel showing both or neither as checked fails.
    return area && whole && area->property("checked").toBool() == !fullScreen
        && whole->property("checked").toBool() == fullScreen;
}

void takeFinished(TakeState& s)
{
    Recorder& r = *s.recorder;
    // saveShot stands left of && so that the picture is taken even after an earlier failure.
    s.passed = saveShot(s.panel,
                   s.output.filePath(
                       s.takeCount > 0 ? QStringLiteral("completed-second.png") : QStringLiteral("completed.png")))
        && s.passed;
    log(QStringLiteral("recording: %1; %2; %3; %4; %5")
            .arg(r.status(), r.timeText(), r.sizeText(), r.error(), r.advice()));
    s.done = r.stage() == Recorder::Done;
    if (!s.done) {
        s.passed = false;
        s.loop->quit();
        return;
    }
    if (s.takeCount == 0) {
        s.firstFile = s.output.filePath(r.fileName());
        s.firstSize = QFileInfo(s.firstFile).size();
        s.takeCount = 1;
        // Cleared so that the second take's Recording stage is handled as a new one.
        s.recordingSeen = false;
        clickItem(s.panel, s.passed, "recordingAgain");
        s.passed = s.passed && r.stage() == Recorder::Ready && r.quality() == s.quality && r.cursor() == s.cursor
            && r.countdown() == s.countdown && r.clickHighlights() == s.clickHighlights;
        const bool keeps = r.fullScreen() == s.fullScreen
            && r.region() == (s.fullScreen ? s.fullScreenRegion : s.areaRegion) && areaChecked(s.panel, s.fullScreen);
        log(QStringLiteral("another take keeps recording mode and range: %1").arg(keeps ? 1 : 0));
        s.passed = s.passed && keeps;
        settle(s.panel, 4);
        s.passed = saveShot(s.panel, s.output.filePath(QStringLiteral("again.png"))) && s.passed;
        // A countdown still on is switched off through the options, since the start click below
        // must lead straight to Starting or Recording.
        if (r.countdown()) {
            clickItem(s.panel, s.passed, "recordingOptions");
            settle(s.panel, 4);
            clickItem(s.panel, s.passed, "recordingCountdown");
            clickItem(s.panel, s.passed, "recordingOptions");
        }
        clickItem(s.panel, s.passed, "recordingStart");
        s.passed = s.passed && (r.stage() == Recorder::Starting || r.stage() == Recorder::Recording);
        return;
    }
    const QString second = s.output.filePath(r.fileName());
    // The second take needs a path of its own and must leave the first file's size unchanged.
    s.passed = s.passed && s.firstSize > 0 && QFileInfo(s.firstFile).size() == s.firstSize && second != s.firstFile;
    s.loop->quit();
}

} // namespace qx::captureplugin::preview
