#pragma once

#include <QImage>
#include <QList>
#include <QStringList>

// Screen-sized ruled tables of short numbers: one-pixel black rules, text
// close to them, a wider first column of names on the left and numbers on
// the right of the others. The recognition tests and the benchmark read the
// same set.
namespace qx::capture::ocr::test {

struct ScreenTable {
    const char* family;
    int pixelSize, padding, cellWidth, cellHeight;
};

// The styles: three fonts at the sizes programs draw tables in.
const QList<ScreenTable>& screenTables();
// The cells every table holds, a row a list.
const QList<QStringList>& screenTableCells();
// The table drawn in a style (needs a GUI application for its fonts).
QImage drawScreenTable(const ScreenTable& table);
// The cells as the table text a read should give: tabs between cells, a row a line.
QString screenTableText();

} // namespace qx::capture::ocr::test
