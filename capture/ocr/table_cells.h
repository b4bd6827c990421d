#pragma once

#include "capture/ocr/recognition_pass.h"
#include "capture/ocr/table.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// Text put into a grid's cells, the grid's acceptance, and a table's two
// public forms: HTML with merged cells and tab/newline text.
namespace qx::capture::ocr {

// A piece of text placed into a cell, or lying above or below the grid.
struct Word {
    QRectF rect;
    QString text;
};

// Replaces `table` by the grid's filled table when the text sits in it like a table.
bool acceptTable(const Grid& grid, const QList<Line>& lines, Table& table);
Table fillTable(const Grid& grid, const QList<Line>& lines, int& tornLines);
bool looksLikeTable(const Table& table);
QString joinCellWords(QList<Word> words);
QStringList wordLines(QList<Word> words);

QString tableHtml(const Table& table);
QString tableText(const Table& table);
// Cells a spreadsheet would turn into numbers or dates.
bool isNumberLike(const QString& text);

} // namespace qx::capture::ocr
