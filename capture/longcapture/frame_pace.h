#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace qx::capture::scroll {

// At most one frame every 16 ms, for the streams that take frames when asked.
class FramePace {
public:
    static constexpr std::int64_t intervalMs = 16;

    FramePace() { clock_.start(); }
    // True when a frame may be taken now, after waiting for its turn; false
    // when the turn comes later than `timeoutMs` from now.
    bool take(int timeoutMs)
    {
        const std::int64_t now = clock_.elapsed();
        if (now < next_) {
            if (now + std::max(timeoutMs, 0) < next_)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(next_ - now));
        }
        next_ = clock_.elapsed() + intervalMs;
        return true;
    }
    std::int64_t elapsed() const { return clock_.elapsed(); }

private:
    QElapsedTimer clock_;
    std::int64_t next_ = 0;
};

} // namespace qx::capture::scroll
