#pragma once

#include "capture/ocr/recognition_pass.h"
#include "capture/ocr/table.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// What the recognition worker calls: each runs the recognition pass once.
namespace qx::capture::ocr {

struct Engine;

// Plain row texts.
bool readTextLines(Engine& engine, const QImage& picture, QStringList& texts, QString& error);
// Lines with their boxes and character positions.
bool readForScan(Engine& engine, const QImage& picture, QList<Line>& lines, QString& error);
// Row texts, a table (ruled lines first, then the table-structure model, else
// the column layout) and, when asked for, the lines in the picture's pixels.
bool readWithTables(Engine& engine, const QImage& picture, double scale, QStringList& texts, Table& table,
    QString& error, QList<Line>* lines = nullptr);

} // namespace qx::capture::ocr
