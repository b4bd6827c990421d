/*
 * Keeps the program's own windows out of the captured picture by setting their display affinity. A
 * window is compared with the region in physical pixels, using both the place it is meant to have
 * and the place the X server reports, and the affinity is changed if it differs. Edge strips are
 * looked up together in one round and judged by their reported places alone.
 */
#include "capture/longcapture/capture_exclusion.h"

#include "capture/recording/edge_windows.h"
#include "capture/uikit/asked_position.h"

#include "qx/platform/capture_exclusion.h"

#include <QScreen>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace qx::capture {

namespace {

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

// The affinity for a window at `rect` (physical pixels) grown by `margin` on every side.
std::uint32_t affinityFor(const QRect& rect, const QRect& region, bool on, int margin)
{
    // A window ending at x = 94 with a margin of 10 reaches 104, so it is excluded from a region
    // that starts at 100. The monitor affinity needs a real overlap, without the margin.
    const bool over = on && rect.adjusted(-margin, -margin, margin, margin).intersects(region);
    if (!over)
        return platform::affinity::none;
    return leftOutBlack() && rect.intersects(region) ? platform::affinity::monitor
                                                     : platform::affinity::excludeFromCapture;
}

// One connection for asking where the windows are; its questions go in one round.
std::vector<platform::WindowPlaces::Place> placesOf(const std::vector<platform::WindowId>& windows)
{
    static const std::unique_ptr<platform::WindowPlaces> places = platform::WindowPlaces::open();
    // The connection is shared by all callers, so its questions are asked one at a time. If it
    // couldn't be opened, it is not tried again and the list stays empty.
    static std::mutex lock;
    if (!places)
        return {};
    std::lock_guard hold(lock);
    return places->sample(windows);
}

QRect rectOf(const platform::WindowPlaces::Place& place)
{
    return QRect(place.rect.x, place.rect.y, place.rect.width, place.rect.height);
}

void applyAffinity(platform::WindowId window, std::uint32_t affinity)
{
    if (platform::displayAffinity(window) != affinity)
        platform::setDisplayAffinity(window, affinity);
}

} // namespace

std::optional<QRect> windowRect(const QWindow* window)
{
    // The handle is checked first because winId() would create a native window for a QWindow that
    // has none.
    const platform::WindowId id = window && window->handle() ? platform::WindowId(window->winId()) : 0;
    const auto places = id ? placesOf({id}) : std::vector<platform::WindowPlaces::Place>();
    if (places.empty())
        return std::nullopt;
    return rectOf(places.front());
}

bool leftOutBlack()
{
    // Read once per process, and only its presence counts: a value of 0 turns it on too.
    static const bool black = std::getenv("QUILLET_TEST_LEFT_OUT_BLACK") != nullptr;
    return black;
}

// Returns false while a visible window hasn't been seen at its meant place, which tells the caller
// that the affinity may need another look. Missing and hidden windows count as settled.
bool keepOutOfCapture(QWindow* window, QRect region, bool on, int margin96)
{
    if (!window || !window->handle())
        return true;
    const double dpr = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    const int margin = rounded(margin96 * dpr);
    std::uint32_t affinity = platform::affinity::none;
    bool settled = true;
    if (window->isVisible()) {
        // A window being shown or moved stands where the X server has it
        // before a window manager puts it where it was asked to be.
        const auto rect = windowRect(window);
        const std::optional<QPoint> asked = askedPosition(window);
        const QPoint origin = window->screen() ? window->screen()->geometry().topLeft() : QPoint();
        // Only the offset from the screen's corner is scaled: with the corner at 1920,0 and a
        // ratio of 1.5, the point 2020,50 becomes 2070,75.
        const auto physical = [&](QPoint point) { return origin + (point - origin) * dpr; };
        const QPoint at = asked ? physical(*asked) : rect ? rect->topLeft() : physical(window->position());
        const QRect meant(at, QSize(rounded(window->width() * dpr), rounded(window->height() * dpr)));
        affinity = affinityFor(meant, region, on, margin);
        // An unknown rect never equals the meant one, so the window stays unsettled and the asked
        // position is kept for the next call.
        settled = rect == meant;
        if (settled)
            forgetAskedPosition(window);
        // A window on its way out of the region is still standing in it, so it stays excluded
        // until the server reports it elsewhere.
        if (rect && affinity == platform::affinity::none)
            affinity = affinityFor(*rect, region, on, margin);
    }
    applyAffinity(platform::WindowId(window->winId()), affinity);
    return settled;
}

void keepEdgesOutOfCapture(const recording::EdgeWindows* edges, QRect region, bool on)
{
    if (!edges)
        return;
    std::vector<platform::WindowId> ids;
    for (const auto& strip : edges->windows()) {
        if (strip && strip->nativeId())
            ids.push_back(strip->nativeId());
    }
    for (const platform::WindowPlaces::Place& place : placesOf(ids)) {
        // Switching off resets strips that aren't viewable too; switching on leaves those as they
        // are.
        if (!on || place.viewable)
            applyAffinity(place.window, affinityFor(rectOf(place), region, on, 0));
    }
}

} // namespace qx::capture
