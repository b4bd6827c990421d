#pragma once

// The fading trail of the laser pointer: recent pointer positions with their
// times, each drawn as a shrinking disc joined to the one before by a
// tapered band.

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <cstdint>

namespace qx::capture {

class LaserTrail {
public:
    static constexpr std::int64_t lifeMs = 600;
    static constexpr int maxPoints = 512;

    struct Point {
        QPointF point;
        std::int64_t time = 0;
        bool joined = false;
    };

    void setWidth(double width) { m_width = width; }
    double width() const { return m_width; }
    const QList<Point>& points() const { return m_points; }

    // Adds a pointer position; joined draws it joined to the one before.
    void add(const QPointF& point, std::int64_t now, bool joined);
    // Drops what has faded; a held pointer keeps its head alive.
    void update(std::int64_t now, bool holding);
    void clear() { m_points.clear(); }

    double diameter(const Point& point, std::int64_t now) const;
    bool showing(std::int64_t now) const;
    // The squares of the points' diameters, grown by 3; empty when nothing shows.
    QRectF bounds(std::int64_t now) const;
    QPainterPath path(std::int64_t now) const;

private:
    void dropFaded(std::int64_t now);

    QList<Point> m_points;
    double m_width = 8.0;
};

} // namespace qx::capture
