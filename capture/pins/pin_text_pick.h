#pragma once

// The text layout of a pin's recognised lines and the ways to select in it:
// rows in reading order, the line under a point, a pick rectangle, and the
// range between two points as a document selects text.

#include "capture/contracts/redact_line.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace qx::capture::textpick {

struct Selected {
    QRectF rect; // picture pixels
    QString text;
};
using Selection = QList<Selected>;

struct Item {
    const RedactLine* line = nullptr;
    QRectF rect;
    int row = 0;
    double centre = 0;
    double height = 0;
};

struct Row {
    int first = 0;
    int count = 0;
    double top = 0;
    double bottom = 0;
};

struct Layout {
    std::vector<Item> items; // reading order
    std::vector<Row> rows;
};

// Whether a line takes part: text, a polygon of more than three corners and a box of some size.
bool counts(const RedactLine& line);
// The layout refers to `lines`, which must outlive it.
Layout layoutOf(const QList<RedactLine>& lines);
// Picture pixels a point may miss a line by at the zoom.
double tolerance(double zoom);

// The item under the point, the closest on a tie of boxes.
std::optional<int> itemAt(const Layout& layout, QPointF point, double tolerance);
bool onLine(const Layout& layout, QPointF point, double tolerance);
// The part of an item between two picture x; nothing when the range misses it.
std::optional<Selected> cut(const Item& item, double x1, double x2);
// Every item a pick rectangle covers for at least 0.4 of its height, cut to its sides.
Selection pickIn(const Layout& layout, const QRect& rect);
// What a drag from `anchor` to `cursor` selects, in reading order.
Selection range(const Layout& layout, QPointF anchor, QPointF cursor);
Selection all(const Layout& layout);
// Items of one row joined by spaces, rows by line feeds.
QString textOf(const Selection& selection);

} // namespace qx::capture::textpick
