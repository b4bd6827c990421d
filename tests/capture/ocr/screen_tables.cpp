/*
 * Draws a small ruled table in a chosen style and gives the text that a read of it should return.
 * The drawing and the expected text take their cells from one list, so an edit to a cell changes
 * both together. Both lists are built on first use and kept, so the references handed out stay
 * valid.
 */
#include "screen_tables.h"

#include <QFont>
#include <QPainter>

namespace qx::capture::ocr::test {

const QList<ScreenTable>& screenTables()
{
    static const QList<ScreenTable> tables{
        {"DejaVu Sans", 13, 1, 40, 16},
        {"DejaVu Sans", 13, 1, 40, 21},
        {"DejaVu Sans", 11, 1, 110, 14},
        {"Noto Sans CJK SC", 15, 1, 40, 23},
        {"Noto Sans CJK SC", 11, 1, 110, 14},
        {"Noto Sans CJK SC", 15, 3, 40, 18},
        {"DejaVu Sans Mono", 13, 3, 40, 16},
    };
    return tables;
}

const QList<QStringList>& screenTableCells()
{
    static const QList<QStringList> cells{
        {"Name", "Qty", "Code"}, {"Apple", "1", "0123"}, {"Pear", "12", "42"}, {"Plum", "42", "12"}};
    return cells;
}

QImage drawScreenTable(const ScreenTable& t)
{
    const QList<QStringList>& cells = screenTableCells();
    // With cells 40 wide the first column is 60, the columns start at 12, 72 and 112, and the
    // picture is 24 + 60 + 80 + 1 = 165 wide.
    const int x0 = 12, y0 = 12, first = t.cellWidth + 20;
    QImage picture(
        2 * x0 + first + 2 * t.cellWidth + 1, 2 * y0 + t.cellHeight * int(cells.size()) + 1, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(t.family);
    font.setPixelSize(t.pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int r = 0; r < cells.size(); ++r) {
        for (int c = 0; c < 3; ++c) {
            const QRect cell(c == 0 ? x0 : x0 + first + t.cellWidth * (c - 1), y0 + t.cellHeight * r,
                c == 0 ? first : t.cellWidth, t.cellHeight);
            // The right and bottom rules fall one pixel past the cell's size, on the next cell's
            // left and top rules, so neighbours share one rule and the picture needs its extra
            // pixel.
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(t.padding, 0, -t.padding, 0),
                (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter, cells[r][c]);
        }
    }
    return picture;
}

QString screenTableText()
{
    QStringList rows;
    for (const QStringList& row : screenTableCells())
        rows.append(row.join('\t'));
    return rows.join('\n');
}

} // namespace qx::capture::ocr::test
