#include "capture/longcapture/capture_exclusion.h"

#include "capture/recording/edge_windows.h"

#include "qx/platform/capture_exclusion.h"

#include <QWindow>

#include <cmath>
#include <cstdlib>

namespace qx::capture {

namespace {

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

// The affinity for a window at `rect` (physical pixels) grown by `margin` on every side.
std::uint32_t affinityFor(const QRect& rect, const QRect& region, bool on, int margin)
{
    const bool over = on && rect.adjusted(-margin, -margin, margin, margin).intersects(region);
    if (!over)
        return platform::affinity::none;
    return leftOutBlack() && rect.intersects(region) ? platform::affinity::monitor
                                                     : platform::affinity::excludeFromCapture;
}

void applyAffinity(platform::WindowId window, std::uint32_t affinity)
{
    if (platform::displayAffinity(window) != affinity)
        platform::setDisplayAffinity(window, affinity);
}

} // namespace

QRect physicalRect(const QWindow* window)
{
    const double dpr = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    const QRect frame = window->frameGeometry();
    return QRect(rounded(frame.x() * dpr), rounded(frame.y() * dpr), rounded(frame.width() * dpr),
        rounded(frame.height() * dpr));
}

bool leftOutBlack()
{
    static const bool black = std::getenv("QUILLET_TEST_LEFT_OUT_BLACK") != nullptr;
    return black;
}

void keepOutOfCapture(QWindow* window, QRect region, bool on, int margin96)
{
    if (!window || !window->handle())
        return;
    const double dpr = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    const int margin = rounded(margin96 * dpr);
    applyAffinity(platform::WindowId(window->winId()), affinityFor(physicalRect(window), region, on, margin));
}

void keepEdgesOutOfCapture(const recording::EdgeWindows* edges, QRect region, bool on)
{
    if (!edges)
        return;
    for (const auto& strip : edges->windows()) {
        const platform::WindowId id = strip ? strip->nativeId() : 0;
        const auto facts = id ? platform::windowFacts(id) : std::nullopt;
        if (!facts || (on && !facts->mapped))
            continue;
        const QRect rect(facts->rect.x, facts->rect.y, facts->rect.width, facts->rect.height);
        applyAffinity(id, affinityFor(rect, region, on, 0));
    }
}

} // namespace qx::capture
