#pragma once

#include <QList>
#include <QRectF>
#include <QStringList>

// Where a table's cells are, and a recognised table's texts.
namespace qx::capture::ocr {

struct GridCell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    QRectF rect; // in the picture's own pixels
};

// The empty grid has no cells and 0 rows and columns.
struct Grid {
    QList<GridCell> cells;
    int rows = 0;
    int columns = 0;
    double sure = 0.0; // 1 for ruled lines, the mean token probability for the model
};

// A cell spanning more than one position.
struct CellSpan {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    friend bool operator==(const CellSpan&, const CellSpan&) = default;
};

// Rows of equal length; a merged cell's text at its top-left position, the
// positions it covers empty.
struct Table {
    QList<QStringList> rows;
    QList<CellSpan> spans;
};

} // namespace qx::capture::ocr
