/*
 * Narrows desktop clicks to those inside the recorded region and off the visible panel, then
 * queues them in region coordinates.
 */
#include "capture/recording/click_stream.h"

#include "capture/recording/recording_clock.h"

#include "qx/platform/window.h"

namespace qx::capture::recording {

void ClickStream::add(QPoint point, bool secondary, std::int64_t time)
{
    if (!region_.contains(point))
        return;
    // A click on the shown recording panel is the user working the panel.
    if (controlWindow_ != 0) {
        const auto panel = platform::windowFacts(controlWindow_);
        if (panel && panel->mapped && panel->rect.contains(point.x(), point.y()))
            return;
    }
    if (time == 0)
        time = clockNow();
    const QPoint local = point - region_.topLeft();
    recent_.add({local.x(), local.y(), time, secondary});
}

void ClickStream::addAtServerTime(QPoint point, bool secondary, std::uint32_t serverTime)
{
    const std::uint32_t age = ageOfServerTime(serverTime);
    if (age > 1000)
        return;
    // The age is in milliseconds and a millisecond is 10'000 clock ticks, so an age of 250 stamps
    // the click 2'500'000 ticks before now.
    add(point, secondary, clockNow() - static_cast<std::int64_t>(age) * 10'000);
}

} // namespace qx::capture::recording
