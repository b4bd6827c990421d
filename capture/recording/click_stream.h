#pragma once

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <mutex>

namespace qx::capture::recording {

struct Click {
    std::int32_t x = 0; // relative to the region's top-left corner
    std::int32_t y = 0;
    std::int64_t time = 0; // clockNow ticks
    bool secondary = false;
};

struct ClickBatch {
    std::array<Click, 16> clicks{};
    std::int64_t count = 0;
};

// The recent clicks inside a recorded region, oldest first; the 16 newest
// are kept between two snapshots.
class ClickStream {
public:
    explicit ClickStream(const QRect& region)
        : region_(region)
    {
    }

    const QRect& region() const { return region_; }

    // A click at a desktop point; a time of 0 means now.
    void add(QPoint point, bool secondary, std::int64_t time);
    // Empties the queue; clicks stamped before `time` are dropped from now on.
    void start(std::int64_t time);
    // The pending clicks; empties the queue.
    ClickBatch snapshot();

private:
    const QRect region_;
    std::mutex mutex_;
    ClickBatch pending_;
    std::int64_t startTime_ = 0;
};

} // namespace qx::capture::recording
