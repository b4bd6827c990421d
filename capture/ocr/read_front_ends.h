#pragma once

#include "capture/ocr/page_separators.h"
#include "capture/ocr/recognition_pass.h"
#include "capture/ocr/table.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// What the recognition worker calls: each runs the recognition pass once.
namespace qx::capture::ocr {

struct Engine;

// Plain row texts. `ownSize`, when `picture` enlarges it, is the picture at
// its own size (see readPicture).
bool readTextLines(
    Engine& engine, const QImage& picture, QStringList& texts, QString& error, const QImage& ownSize = QImage());
// Lines with their boxes and character positions.
bool readForScan(
    Engine& engine, const QImage& picture, QList<Line>& lines, QString& error, const QImage& ownSize = QImage());
// Row texts, a table (ruled lines first, then the table-structure model, else
// the column layout) and, when asked for, the lines and the edges that part
// them into blocks, in the picture's pixels.
bool readWithTables(Engine& engine, const QImage& picture, double scale, QStringList& texts, Table& table,
    QString& error, QList<Line>* lines = nullptr, Separators* separators = nullptr);

} // namespace qx::capture::ocr
