/*
 * Keeps timed points, oldest first, and turns them into a shape that thins out with age. add() and
 * update() first set times, then drop what has faded; the drawing methods work out each diameter
 * from the time they are given. Callers should pass times that don't go back, since dropping
 * relies on the order.
 */
#include "capture/presenter/laser_trail.h"

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

void LaserTrail::dropFaded(std::int64_t now)
{
    // Times rise along the list, so all points before the first fresh one have faded.
    const auto fresh
        = std::find_if(m_points.begin(), m_points.end(), [now](const Point& p) { return now - p.time < lifeMs; });
    m_points.erase(m_points.begin(), fresh);
    // Its predecessor is gone, so there is nothing left to join it to.
    if (!m_points.isEmpty())
        m_points.first().joined = false;
}

void LaserTrail::add(const QPointF& point, std::int64_t now, bool joined)
{
    dropFaded(now);
    // A move of less than 1 only renews the last point, so a nearly still pointer doesn't fill the
    // list.
    if (joined && !m_points.isEmpty() && distance(m_points.last().point, point) < 1) {
        m_points.last().time = now;
        return;
    }
    m_points.append({point, now, joined && !m_points.isEmpty()});
    if (m_points.size() > maxPoints) {
        m_points.remove(0, m_points.size() - maxPoints);
        m_points.first().joined = false;
    }
}

void LaserTrail::update(std::int64_t now, bool holding)
{
    if (holding && !m_points.isEmpty())
        m_points.last().time = now;
    dropFaded(now);
}

double LaserTrail::diameter(const Point& point, std::int64_t now) const
{
    // With width 8, an age of 150 gives 6 and an age of 600 gives 0. A time ahead of now counts as
    // age 0.
    const double age = double(std::clamp<std::int64_t>(now - point.time, 0, lifeMs));
    return (1 - age / lifeMs) * m_width;
}

bool LaserTrail::showing(std::int64_t now) const
{
    return std::any_of(m_points.begin(), m_points.end(), [now](const Point& p) { return now - p.time < lifeMs; });
}

QRectF LaserTrail::bounds(std::int64_t now) const
{
    QRectF box;
    for (const Point& p : m_points) {
        const double d = diameter(p, now);
        if (d > 0)
            box |= QRectF(p.point.x() - d / 2, p.point.y() - d / 2, d, d);
    }
    return box.isEmpty() ? box : box.adjusted(-3, -3, 3, 3);
}

QPainterPath LaserTrail::path(std::int64_t now) const
{
    QPainterPath path;
    // The default odd-even rule would leave holes where discs and bands overlap.
    path.setFillRule(Qt::WindingFill);
    for (qsizetype i = 0; i < m_points.size(); ++i) {
        const Point& p = m_points[i];
        const double b = diameter(p, now);
        if (b > 0.05)
            path.addEllipse(p.point, b / 2, b / 2);
        if (i == 0 || !p.joined)
            continue;
        const Point& q = m_points[i - 1];
        const double e = diameter(q, now);
        const double length = distance(q.point, p.point);
        // A zero length must not reach the division below.
        if (length <= 0 || (b <= 0.05 && e <= 0.05))
            continue;
        // The unit normal of the segment: from (0,0) to (10,0) it is (0,1), so the band's corners
        // lie half a diameter to either side of each point.
        const QPointF n(-(p.point.y() - q.point.y()) / length, (p.point.x() - q.point.x()) / length);
        path.moveTo(q.point - n * e / 2);
        path.lineTo(p.point - n * b / 2);
        path.lineTo(p.point + n * b / 2);
        path.lineTo(q.point + n * e / 2);
        path.closeSubpath();
    }
    return path;
}

} // namespace qx::capture
