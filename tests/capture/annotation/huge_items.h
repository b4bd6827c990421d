#pragma once

// Point lists and texts for items far larger than their picture, shared by
// the tests and the benchmark that open such items.

#include <QList>
#include <QPointF>
#include <QString>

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

} // namespace qx::capture::test
