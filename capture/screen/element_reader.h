#pragma once

// Rectangles of the visible parts of a window (framed boxes, panels, text
// blocks, table cells) read from the captured pixels. One area of one picture
// is analysed once, on a worker thread; hover queries are then answered on
// the GUI thread from the stored result.

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qx::capture {

struct HorizontalLine {
    int y = 0, x0 = 0, x1 = 0; // x1 exclusive
    bool operator==(const HorizontalLine&) const = default;
};

struct VerticalLine {
    int x = 0, y0 = 0, y1 = 0; // y1 exclusive
    bool operator==(const VerticalLine&) const = default;
};

// The analysis of one area; every rectangle and line is relative to the area.
struct PictureElements {
    QRect area; // picture coordinates
    double scale = 1;
    QList<QRect> boxes; // framed or large regions
    QList<QRect> blocks; // text lines grouped into paragraphs
    std::vector<HorizontalLine> horizontalLines; // sorted by y
    std::vector<VerticalLine> verticalLines; // sorted by x
};

class ElementReader {
public:
    struct Shared;

    // A reader whose results are delivered to `target`'s thread; `ready` runs
    // there after each finished read.
    static std::unique_ptr<ElementReader> start(QObject* target, std::function<void()> ready);
    ~ElementReader(); // cancels: reads still running deliver nothing
    ElementReader(const ElementReader&) = delete;
    ElementReader& operator=(const ElementReader&) = delete;

    // The element rectangles at the point, smallest first, in picture
    // coordinates. Empty while the area is still being read (the first query
    // starts the read).
    QList<QRect> elementsAt(const QImage& picture, const QRect& area, double scale, const QPoint& point);

    static PictureElements read(const QImage& picture, const QRect& area, double scale);
    // `point` in picture coordinates; the result too.
    static QList<QRect> candidatesAt(const PictureElements& elements, const QPoint& point);
    // `point` relative to the area; the boxes closed by lines around it.
    static QList<QRect> boxesAt(const PictureElements& elements, const QPoint& point);

private:
    explicit ElementReader(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
};

// Finer rectangles from another source put in front of a coarse first candidate.
QList<QRect> mergeElementRects(const QList<QRect>& candidates, const QList<QRect>& extra, double scale);

} // namespace qx::capture
