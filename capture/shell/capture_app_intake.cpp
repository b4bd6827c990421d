// The recent-shot intake and the services a running capture asks for.
#include "capture/shell/capture_app.h"

#include "capture/screen/capture.h"
#include "capture/settings/event_log.h"
#include "capture/settings/hot_pages.h"
#include "capture/settings/idle_trim.h"
#include "capture/settings/page_set.h"
#include "capture/settings/ui_stall_watch.h"

#include <thread>

namespace qx::captureplugin {

bool CaptureApp::captureBusy() const
{
    return capture_ && capture_->isBusy();
}

bool CaptureApp::captureIdle() const
{
    return capture_ && !capture_->isBusy();
}

std::int64_t CaptureApp::takeCapturedShot(capture::PinHistory::Entry entry)
{
    if (recentShots_.limit() < 1)
        return 0;
    const bool encodeLater = entry.png.isEmpty() && !entry.picture.isNull();
    const QImage picture = entry.picture;
    const std::int64_t id = recentShots_.add(std::move(entry));
    if (id != 0 && encodeLater)
        encodeRecentShot(id, recentShots_.versionOf(id), picture);
    return id;
}

capture::SmartHooks CaptureApp::smartHooks()
{
    // Scanning needs text recognition, which this build does not have: the
    // scan hooks stay empty and scans never start by themselves.
    capture::SmartHooks hooks;
    hooks.rules = [this] {
        const CaptureOptions& o = settings_.options;
        return capture::captureRedactRules(o.smartIpMac, o.smartAllText, o.smartWords);
    };
    hooks.autoScan = [] { return false; };
    return hooks;
}

void CaptureApp::captureStarting()
{
    loadFonts();
    if (diagnostics::enabled())
        watchStalls();
    if (hotPages_->bytes() != 0)
        std::thread([pages = hotPages_] { prefetchPages(pages->snapshot()); }).detach();
    learn_ = idleTrim_ && idleTrim_->takeTrimmed();
    hideKeyAgainHint();
}

void CaptureApp::overlayShown()
{
    if (!learn_)
        return;
    learn_ = false;
    std::vector<std::pair<const void*, std::size_t>> ranges;
    if (capture_)
        ranges = capture_->pixelRanges();
    std::thread([pages = hotPages_, ranges = std::move(ranges)] {
        try {
            PageSet fresh = workingSetPages();
            if (!ranges.empty()) {
                std::vector<PageSet::Span> spans;
                for (const auto& [start, size] : ranges)
                    spans.push_back({start, size});
                fresh = PageSet::subtract(fresh, PageSet::pagesWithin(spans));
            }
            pages->refresh();
            pages->add(PageSet::subtract(fresh, pages->snapshot()));
        } catch (...) {
        }
    }).detach();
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
