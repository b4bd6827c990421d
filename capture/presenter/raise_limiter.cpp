/*
 * Keeps the times of recent raises in a sliding window; allow() does not look at a running pause,
 * so callers ask paused() first.
 */
#include "capture/presenter/raise_limiter.h"

#include <QtGlobal>

namespace qx::capture {

bool RaiseLimiter::allow(qint64 now)
{
    m_raiseTimes.removeIf([now](qint64 time) { return now - time > windowMs; });
    if (m_raiseTimes.size() < maxRaises) {
        m_raiseTimes.append(now);
        return true;
    }
    qWarning("Presenter: another window keeps going above the ink; not raising for %d ms", int(pauseMs));
    m_backoffUntil = now + pauseMs;
    // Counting starts from nothing after the pause.
    m_raiseTimes.clear();
    return false;
}

void RaiseLimiter::reset()
{
    m_raiseTimes.clear();
    m_backoffUntil = 0;
}

} // namespace qx::capture
