#pragma once

#include "capture/recording/recent_events.h"

#include <QPoint>
#include <QRect>

#include <cstdint>

namespace qx::capture::recording {

struct Click {
    std::int32_t x = 0; // relative to the region's top-left corner
    std::int32_t y = 0;
    std::int64_t time = 0; // clockNow ticks
    bool secondary = false;
};

using ClickBatch = RecentEvents<Click, 16>::Batch;

// The recent clicks inside a recorded region, oldest first; the 16 newest
// are kept between two snapshots.
class ClickStream {
public:
    // `controlWindow`: the X window of the recording panel, whose clicks are
    // not shown while it is visible (0 for none).
    explicit ClickStream(const QRect& region, std::uint32_t controlWindow = 0)
        : region_(region)
        , controlWindow_(controlWindow)
    {
    }

    const QRect& region() const { return region_; }
    std::uint32_t controlWindow() const { return controlWindow_; }

    // A click at a desktop point; a time of 0 means now.
    void add(QPoint point, bool secondary, std::int64_t time);
    // A click stamped with an X server time; dropped when older than a second.
    void addAtServerTime(QPoint point, bool secondary, std::uint32_t serverTime);
    // Empties the queue; clicks stamped before `time` are dropped from now on.
    void start(std::int64_t time) { recent_.start(time); }
    // The pending clicks; empties the queue.
    ClickBatch snapshot() { return recent_.snapshot(); }

private:
    const QRect region_;
    const std::uint32_t controlWindow_;
    RecentEvents<Click, 16> recent_;
};

} // namespace qx::capture::recording
