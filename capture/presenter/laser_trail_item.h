#pragma once

// The QML item that draws the laser pointer's trail and keeps it fading frame
// by frame while its window shows.

#include "capture/presenter/laser_trail.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickPaintedItem>

namespace qx::capture {

class LaserTrailItem : public QQuickPaintedItem {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(double lineWidth READ lineWidth WRITE setLineWidth NOTIFY lineWidthChanged FINAL)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged FINAL)

public:
    explicit LaserTrailItem(QQuickItem* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    double lineWidth() const { return m_trail.width(); }
    void setLineWidth(double width);
    bool showing() const { return m_showing; }
    const LaserTrail& trail() const { return m_trail; }

    Q_INVOKABLE void press(double x, double y);
    Q_INVOKABLE void move(double x, double y);
    Q_INVOKABLE void release();
    Q_INVOKABLE void clear();

    // Brings the trail, the item's place and its visibility up to date at now.
    void refresh(qint64 now);
    void paint(QPainter* painter) override;

signals:
    void colorChanged();
    void lineWidthChanged();
    void showingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    qint64 now() const { return m_clock.elapsed(); }

    LaserTrail m_trail;
    QColor m_color{255, 45, 45};
    QElapsedTimer m_clock;
    bool m_pressing = false;
    bool m_showing = false;
    QPointF m_origin;
    QMetaObject::Connection m_swapConnection;
};

} // namespace qx::capture
