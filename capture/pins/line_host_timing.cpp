/*
 * Turns successive poll samples of the pointer into two one-shot decisions, each timer keeping its
 * start tick between steps, with -1 for not timing.
 */
#include "capture/pins/line_host_timing.h"

#include <algorithm>
#include <cstdlib>

namespace qx::capture::line {

bool DwellTrigger::step(QPoint cursor, bool buttonDown, std::int64_t now, const QRect& zone, int tolerance, bool keyOk)
{
    if (zone.isNull() || !zone.contains(cursor)) {
        latched_ = false;
        start_ = -1;
        return false;
    }
    if (buttonDown) {
        // A press inside the zone, such as a drag passing through, blocks the trigger until the
        // pointer leaves the zone or reset() is called.
        latched_ = true;
        start_ = -1;
        return false;
    }
    if (latched_)
        return false;
    if (!keyOk) {
        start_ = -1;
        return false;
    }
    if (start_ >= 0 && std::abs(cursor.x() - anchor_.x()) + std::abs(cursor.y() - anchor_.y()) <= tolerance) {
        if (now - start_ < restMs)
            return false;
        start_ = -1;
        return true;
    }
    start_ = now;
    anchor_ = cursor;
    return false;
}

void DwellTrigger::reset()
{
    start_ = -1;
    latched_ = false;
}

bool LeaveTimer::step(bool inside, bool keep, std::int64_t now)
{
    if (inside || keep || now < notBefore_) {
        start_ = -1;
        return false;
    }
    if (start_ < 0) {
        start_ = now;
        return false;
    }
    // Strictly greater: with 119 ms of grace, a pointer first seen away at tick 1000 sends the
    // line up at 1120, not at 1119.
    if (now - start_ > graceMs) {
        start_ = -1;
        notBefore_ = 0;
        return true;
    }
    return false;
}

void LeaveTimer::holdUntil(std::int64_t tick)
{
    notBefore_ = std::max(notBefore_, tick);
}

void LeaveTimer::reset()
{
    start_ = -1;
    notBefore_ = 0;
}

} // namespace qx::capture::line
