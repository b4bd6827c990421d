// The recent-shot intake and the services a running capture asks for.
#include "capture/shell/capture_app.h"

#include "capture/ocr/capture_ocr.h"
#include "capture/pins/pin_window.h"
#include "capture/screen/background_job.h"
#include "capture/screen/capture.h"
#include "capture/settings/event_log.h"
#include "capture/settings/hot_pages.h"
#include "capture/settings/idle_trim.h"
#include "capture/settings/page_set.h"
#include "capture/settings/ui_stall_watch.h"
#include "capture/shell/capture_app_ocr.h"

namespace qx::captureplugin {

namespace {

// The page prefetch before a capture and the learning after it share one
// low-priority thread at a time: they read the whole address space, which
// must never delay a capture's frames.
capture::BackgroundJob& pageWork()
{
    // One job object serves both captureStarting and overlayShown. Its start() answers false while
    // earlier work still runs, and both callers cope with that instead of waiting.
    static capture::BackgroundJob work;
    return work;
}

} // namespace

bool CaptureApp::captureBusy() const
{
    return capture_ && capture_->isBusy();
}

// Not the opposite of captureBusy: without a capture object both answer false.
bool CaptureApp::captureIdle() const
{
    return capture_ && !capture_->isBusy();
}

// Adds a shot to the recent list and returns its id, or 0 when the list is switched off or refused
// it.
std::int64_t CaptureApp::takeCapturedShot(capture::PinHistory::Entry entry, capture::PinWindow* pin)
{
    if (recentShots_.limit() < 1)
        return 0;
    // Both values must be read before the entry is moved away below. A shot with a picture but no
    // PNG yet is encoded after it has its id.
    const bool encodeLater = entry.png.isEmpty() && !entry.picture.isNull();
    const QImage picture = entry.picture;
    const std::int64_t id = recentShots_.add(std::move(entry));
    if (id == 0)
        return 0;
    if (pin)
        pin->setRecentKey(recentKeyOf(id));
    if (encodeLater)
        encodeRecentShot(id, recentShots_.versionOf(id), picture);
    return id;
}

// The hooks hold a bare this, so they must not outlive the app. Settings are read at each call, so
// a change applies without making new hooks.
capture::SmartHooks CaptureApp::smartHooks()
{
    capture::SmartHooks hooks;
    hooks.scan
        = [this](const QImage& picture, const QRect& area, double dpr, std::function<void(capture::RedactScan)> done) {
              ocrShell().captureOcr().scanForRedaction(picture, area, dpr, std::move(done));
          };
    hooks.cancel = [this] {
        // Uses ocrShell_ directly: with no shell there is no scan to stop, and none should be made
        // for it.
        if (ocrShell_)
            ocrShell_->cancelRegionScan();
    };
    hooks.rules = [this] {
        const CaptureOptions& o = settings_.options;
        return capture::captureRedactRules(o.smartIpMac, o.smartAllText, o.smartWords);
    };
    hooks.autoScan = [this] { return settings_.options.smartPrescan && capture::CaptureOcr::recognitionAvailable(); };
    return hooks;
}

void CaptureApp::captureStarting()
{
    loadFonts();
    if (diagnostics::enabled())
        watchStalls();
    if (hotPages_->bytes() != 0 && !pageWork().start([pages = hotPages_] { prefetchPages(pages->snapshot()); }))
        qInfo("Capture: no page prefetch, the last page work still runs");
    // The trimmed mark is taken even when learn_ is already set. learn_ then stays set until
    // overlayShown manages to start the learning.
    const bool trimmed = idleTrim_ && idleTrim_->takeTrimmed();
    learn_ = learn_ || trimmed;
    // Taken down here so the hint does not end up in the picture.
    hideKeyAgainHint();
}

void CaptureApp::overlayShown()
{
    if (!learn_)
        return;
    std::vector<std::pair<const void*, std::size_t>> ranges;
    // The address ranges are collected here, before the job starts, so the job does not touch the
    // capture object.
    if (capture_)
        ranges = capture_->pixelRanges();
    // Busy with earlier page work: the next capture learns instead.
    learn_ = !pageWork().start([pages = hotPages_, ranges = std::move(ranges)] {
        PageSet fresh = workingSetPages();
        // The capture's own pixels are taken out of the working set, and the pages already known
        // are taken out before adding, so what is added is just the new remainder.
        if (!ranges.empty()) {
            std::vector<PageSet::Span> spans;
            for (const auto& [start, size] : ranges)
                spans.push_back({start, size});
            fresh = PageSet::subtract(fresh, PageSet::pagesWithin(spans));
        }
        pages->refresh();
        pages->add(PageSet::subtract(fresh, pages->snapshot()));
    });
}

void CaptureApp::captureEnded()
{
    if (stallWatch_) {
        stallWatch_->stop();
        stallWatch_.reset();
    }
    if (idleTrim_)
        idleTrim_->touch();
}

} // namespace qx::captureplugin
