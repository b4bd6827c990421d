#pragma once

// Seeded items of every kind, mode and style over a picture, for the tests
// that check what holds for any item, not only the ones they were written
// around.

#include "capture/annotation/annotation_records.h"
#include "capture/annotation/item_shapes.h"
#include "tests/capture/annotation/huge_items.h"

#include <QRandomGenerator>

namespace qx::capture::test {

inline annot::Item seededItem(QRandomGenerator& random, QSize picture)
{
    using namespace annot;
    const auto within = [&](double margin) {
        return QPointF(random.bounded(picture.width() + 2 * margin) - margin,
            random.bounded(picture.height() + 2 * margin) - margin);
    };
    const auto some = [&](int low, int high) { return low + int(random.bounded(high - low + 1)); };
    Item item;
    item.kind = Kind(random.bounded(kindCount));
    item.style.color = qRgb(some(0, 255), some(0, 255), some(0, 255));
    item.style.width = some(1, 3) == 1 ? some(1, 60) : some(1, 8);
    item.seed = random.generate64();
    item.points = {within(40), within(40)};
    switch (item.kind) {
    case Kind::Rect:
    case Kind::Ellipse:
        item.style.fill = Fill(some(0, 2));
        item.style.lineStyle = LineStyle(some(0, 2));
        item.style.cornerRadius = some(0, 1) ? some(0, 128) : 0;
        break;
    case Kind::Arrow:
    case Kind::Line:
        item.style.lineMode = LineMode(some(0, 2));
        item.style.lineStyle = LineStyle(some(0, 2));
        item.style.hollowArrow = some(0, 1);
        item.style.endBars = some(0, 1);
        if (item.style.lineMode == LineMode::Bezier)
            item.points << within(80) << within(80);
        else if (item.style.lineMode == LineMode::Polyline)
            item.points = wander(random.generate(), some(3, 30), QRectF(QPointF(0, 0), QSizeF(picture)));
        item.closed = item.kind == Kind::Line && item.style.lineMode == LineMode::Polyline && some(0, 3) == 0;
        break;
    case Kind::Pen:
    case Kind::Marker:
        item.style.markerMode = MarkerMode(some(0, 2));
        item.style.markerOpacity = some(0, 1) ? 100 : some(10, 99);
        if (item.kind == Kind::Pen || item.style.markerMode != MarkerMode::Rectangle)
            item.points = wander(random.generate(), some(1, 400), QRectF(QPointF(0, 0), QSizeF(picture)));
        break;
    case Kind::Text:
        item.points = {within(20)};
        item.text = QStringList{QStringLiteral("标注 Text"), QStringLiteral("两行\n文字 Wy"),
            QStringLiteral("Qt ✓ ½ 😀"), QStringLiteral("\n\n末行")}[some(0, 3)];
        item.style.fontPx = some(6, 80);
        item.style.bold = some(0, 1);
        item.style.boxed = some(0, 2) == 0;
        item.style.textStroke = some(0, 1) ? some(0, 16) : 0;
        break;
    case Kind::Number:
        item.points.resize(some(1, 2));
        item.text = some(0, 2) == 0 ? QStringLiteral("说明 note\n第二行") : QString();
        item.style.fontPx = some(6, 80);
        item.style.bold = some(0, 1);
        item.pinned = some(0, 1) ? std::optional<int>(some(-5, 100000)) : std::nullopt;
        break;
    case Kind::Redact:
        item.style.redact = RedactMode(some(0, 3));
        item.style.shape = RedactShape(some(0, 1));
        item.style.cell = some(1, 40);
        if (item.style.shape == RedactShape::Brush)
            item.points = wander(random.generate(), some(1, 60), QRectF(QPointF(0, 0), QSizeF(picture)));
        break;
    case Kind::Spotlight:
        item.style.spotlightShape = SpotlightShape(some(0, 2));
        item.style.spotlightOpacity = some(10, 100);
        if (item.style.spotlightShape == SpotlightShape::Freehand)
            item.points = wander(random.generate(), some(3, 200), QRectF(QPointF(0, 0), QSizeF(picture)));
        break;
    }
    return item;
}

// A document of that many seeded items over a picture, in the stacking
// bands the model keeps, numbered in series whose formats differ.
inline annot::Document seededDocument(quint32 seed, QSize picture, int count)
{
    using namespace annot;
    QRandomGenerator random(seed);
    Document d;
    d.canvas = picture;
    d.crop = QRect(QPoint(0, 0), picture);
    d.series = {Series{1, 1, NumberFormat::Arabic}, Series{2, 9, NumberFormat::Roman},
        Series{3, 1, NumberFormat::Circled}, Series{4, 3, NumberFormat::Upper}};
    QList<Item> redactions, spotlights, others;
    for (int i = 0; i < count; ++i) {
        Item item = seededItem(random, picture);
        item.id = item.seq = std::uint32_t(i + 1);
        item.series = std::uint32_t(1 + random.bounded(4));
        (item.kind == Kind::Redact ? redactions : item.kind == Kind::Spotlight ? spotlights : others).append(item);
    }
    d.items = redactions + spotlights + others;
    d.nextId = d.nextSeq = std::uint32_t(count + 1);
    return d;
}

} // namespace qx::capture::test
