#pragma once

// The two timers that bring the clothesline down and send it back up: the
// pointer resting in the edge zone, and the pointer staying away from the
// line. Both are stepped by the host's poll with the tick count in ms.

#include <QPoint>
#include <QRect>

#include <cstdint>

namespace qx::capture::line {

class DwellTrigger {
public:
    static constexpr std::int64_t restMs = 250;

    // Whether the pointer has rested long enough in the zone to drop the line.
    bool step(QPoint cursor, bool buttonDown, std::int64_t now, const QRect& zone, int tolerance, bool keyOk);
    void reset();
    bool timing() const { return start_ >= 0; }

private:
    std::int64_t start_ = -1;
    QPoint anchor_;
    bool latched_ = false;
};

class LeaveTimer {
public:
    static constexpr std::int64_t graceMs = 119;

    // Whether the pointer has been away long enough to send the line up.
    bool step(bool inside, bool keep, std::int64_t now);
    // The line stays down at least until `tick`.
    void holdUntil(std::int64_t tick);
    void reset();

private:
    std::int64_t start_ = -1;
    std::int64_t notBefore_ = 0;
};

} // namespace qx::capture::line
