#pragma once

// Point lists and texts for items far larger than their picture, shared by
// the tests and the benchmark that open such items.

#include "capture/annotation/annotation_records.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QString>

#include <cmath>

namespace qx::capture::test {

// `count` points evenly from x `from` to `to`, every second one `swing` below y.
inline QList<QPointF> zigzag(int count, double from, double to, double y, double swing)
{
    QList<QPointF> points;
    points.reserve(count);
    for (int k = 0; k < count; ++k)
        points.append(QPointF(from + (to - from) * k / (count - 1), y + (k % 2) * swing));
    return points;
}

// Numbered lines of text, cut to `length` UTF-16 units.
inline QString manyLines(qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += QStringLiteral("第 %1 行，一段很长的注释。\n").arg(text.size());
    text.truncate(length);
    return text;
}

// A wandering stroke of `count` points a pixel or two apart, seeded, kept
// within `area` and on pixel centres, as a hand draws one.
inline QList<QPointF> wander(quint32 seed, int count, const QRectF& area)
{
    QRandomGenerator random(seed);
    QList<QPointF> points;
    points.reserve(count);
    QPointF at = area.center();
    double heading = random.generateDouble() * 2 * M_PI;
    for (int k = 0; k < count; ++k) {
        heading += (random.generateDouble() - 0.5) * 0.6;
        at += QPointF(std::cos(heading), std::sin(heading)) * 1.3;
        if (!area.contains(at)) {
            heading += M_PI;
            at.setX(std::clamp(at.x(), area.left(), area.right()));
            at.setY(std::clamp(at.y(), area.top(), area.bottom()));
        }
        points.append(QPointF(std::floor(at.x()) + 0.5, std::floor(at.y()) + 0.5));
    }
    return points;
}

// Strokes of more points than are drawn at once, over a 600 x 400 picture:
// a pen, a half-opaque freehand marker and a marker line.
inline QList<capture::annot::Item> longStrokes()
{
    namespace annot = capture::annot;
    QList<annot::Item> strokes;
    const QRectF area(20, 20, 560, 360);
    annot::Item pen;
    pen.kind = annot::Kind::Pen;
    pen.style.width = 5;
    pen.style.color = 0xFF1E6FD9;
    pen.points = wander(11, 6000, area);
    annot::Item marker;
    marker.kind = annot::Kind::Marker;
    marker.style.width = 20;
    marker.style.markerOpacity = 60;
    marker.style.color = 0xFFF2C200;
    marker.points = wander(12, 9000, area);
    annot::Item line = marker;
    line.style.markerMode = annot::MarkerMode::Line;
    line.style.width = 12;
    line.style.markerOpacity = 100;
    line.style.color = 0xFF2EA043;
    line.points = wander(13, 5000, area);
    strokes = {pen, marker, line};
    for (qsizetype i = 0; i < strokes.size(); ++i)
        strokes[i].id = strokes[i].seq = std::uint32_t(i + 1);
    return strokes;
}

// A picture of one colour.
inline QImage uniformPicture(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The picture the long strokes are drawn over: squares of two greys, so a
// highlighter's multiplying shows.
inline QImage checkerPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, (x / 32 + y / 32) % 2 ? qRgb(235, 235, 235) : qRgb(120, 140, 160));
    return image;
}

} // namespace qx::capture::test
