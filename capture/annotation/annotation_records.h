#pragma once

// The plain records of an annotation document: items, number series and the
// document itself.

#include "capture/annotation/annotation_styles.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace qx::capture::annot {

// The most UTF-16 units one item's text may hold: what is typed into an item
// is cut there, and a package holding more is refused as damaged.
constexpr qsizetype maxItemText = 65536;

// The text cut to maxItemText, never inside a surrogate pair.
QString limitedItemText(QString text);

struct Series {
    std::uint32_t id = 1;
    int start = 1;
    NumberFormat format = NumberFormat::Arabic;

    bool operator==(const Series&) const = default;
};

struct Item {
    std::uint32_t id = 0;
    Kind kind = Kind::Rect;
    std::uint32_t seq = 0;
    QList<QPointF> points;
    Style style;
    QString text;
    std::uint32_t series = 0;
    std::optional<int> pinned;
    std::uint64_t seed = 0;
    bool closed = false;

    bool operator==(const Item& other) const;

    // Kind predicates.
    bool hasBoxHandles() const;
    bool hasPointHandles() const;
    bool isFreehand() const;
    bool isBrushRedaction() const;
    bool isFreehandSpotlight() const;
    bool isPolylineArrow() const;

    // Text colours and outline.
    QRgb inkColor() const;
    QRgb effectiveTextStrokeColor() const;
    int effectiveTextStroke() const;

    bool hits(const QPointF& point, double tolerance, double dpr, int number, NumberFormat format) const;
};

struct Document {
    QSize canvas;
    QRect crop;
    double dpr = 1.0;
    QList<Item> items;
    QList<Series> series = QList<Series>(1);
    std::uint32_t currentSeries = 1;
    std::uint32_t nextId = 1;
    std::uint32_t nextSeq = 1;

    bool operator==(const Document& other) const;

    Item* findItem(std::uint32_t id);
    const Item* findItem(std::uint32_t id) const;
    NumberFormat seriesFormat(std::uint32_t id) const;

    // Stacking bands.
    int indexOf(std::uint32_t id) const;
    int redactionCount() const;
    int clampInsertIndex(Kind kind, int index) const;

    // Pins number items so they keep showing the values in shown.
    void relinkNumbers(const QHash<std::uint32_t, int>& shown);
};

// Positions of a document's items by id (the first of equal ids), for many
// lookups while the item list keeps its order and length.
class ItemIndex {
public:
    explicit ItemIndex(const Document& document);
    int indexOf(std::uint32_t id) const { return positions_.value(id, -1); }
    const Item* find(const Document& document, std::uint32_t id) const;
    Item* find(Document& document, std::uint32_t id) const;

private:
    QHash<std::uint32_t, int> positions_;
};

// The label a number badge shows for a value.
QString badgeText(int value, NumberFormat format);
// The value the badge after one showing `value` shows: one more, held at the
// largest value instead of wrapping round.
int nextBadgeValue(int value);

} // namespace qx::capture::annot
