#pragma once

#include <QList>

namespace qx::capture {

// How often the presenter may raise its windows over a window that keeps
// going above them: at most 64 raises within 2 s, then a pause of 5 s.
class RaiseLimiter {
public:
    static constexpr int maxRaises = 64;
    static constexpr qint64 windowMs = 2000;
    static constexpr qint64 pauseMs = 5000;

    // Outside a pause; the raise step does nothing at all while paused.
    bool paused(qint64 now) const { return now < m_backoffUntil; }
    // Counts a raise at `now` and answers whether it may happen; the one over
    // the limit starts the pause instead.
    bool allow(qint64 now);
    void reset();

private:
    QList<qint64> m_raiseTimes;
    qint64 m_backoffUntil = 0;
};

} // namespace qx::capture
