/*
 * Feeds pointer events into a LaserTrail and fits the item closely around what still shows. Each
 * event and each swapped frame goes through refresh(), which ages the trail, moves and resizes the
 * item and asks for a repaint. That repaint leads to the next swapped frame, so the fading drives
 * itself until nothing shows.
 */
#include "capture/presenter/laser_trail_item.h"

#include <QPainter>
#include <QQuickWindow>

namespace qx::capture {

LaserTrailItem::LaserTrailItem(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setVisible(false);
    setAcceptedMouseButtons(Qt::NoButton);
    m_clock.start();
}

void LaserTrailItem::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    emit colorChanged();
}

void LaserTrailItem::setLineWidth(double width)
{
    if (qFuzzyCompare(width, m_trail.width()))
        return;
    m_trail.setWidth(width > 0 ? width : 1.0);
    emit lineWidthChanged();
}

void LaserTrailItem::press(double x, double y)
{
    m_pressing = true;
    m_trail.add(QPointF(x, y), now(), false);
    refresh(now());
}

void LaserTrailItem::move(double x, double y)
{
    if (!m_pressing)
        return;
    m_trail.add(QPointF(x, y), now(), true);
    refresh(now());
}

void LaserTrailItem::release()
{
    // The trail stays; without the hold, its head now ages like the rest.
    m_pressing = false;
}

void LaserTrailItem::clear()
{
    m_pressing = false;
    m_trail.clear();
    refresh(now());
}

void LaserTrailItem::refresh(qint64 time)
{
    // Must come first, as it renews a held head and drops faded points before they are measured.
    m_trail.update(time, m_pressing);
    const bool shows = m_trail.showing(time);
    const QRectF bounds = m_trail.bounds(time);
    if (!bounds.isEmpty()) {
        // Kept for paint(), which draws relative to the item's corner while the trail keeps its
        // own coordinates.
        m_origin = bounds.topLeft();
        setPosition(m_origin);
        setSize(bounds.size());
        update();
    }
    setVisible(shows);
    if (shows != m_showing) {
        m_showing = shows;
        emit showingChanged();
    }
}

void LaserTrailItem::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(m_trail.path(now()).translated(-m_origin), m_color);
}

void LaserTrailItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange) {
        // The item may move to another window, and the old one's frames must no longer drive it.
        disconnect(m_swapConnection);
        if (value.window) {
            m_swapConnection = connect(
                value.window, &QQuickWindow::frameSwapped, this,
                [this] {
                    // Once hidden, frames are ignored until press() shows the trail again. The
                    // queued connection runs this on the item's thread, as frameSwapped may come
                    // from the render thread.
                    if (m_showing)
                        refresh(now());
                },
                Qt::QueuedConnection);
        }
    }
    QQuickPaintedItem::itemChange(change, value);
}

} // namespace qx::capture
