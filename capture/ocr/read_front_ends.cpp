/*
 * Turns a picture into ordered text, bare lines, or text with a table, each on top of readPicture,
 * whose failure is the only cause of a false result. Line positions come in the pixels of the
 * picture read, while separators are found at the picture's own size, so one is scaled to the
 * other before they meet. A table starts as a column layout, which a ruled grid or, failing that,
 * the model's grid may replace.
 */
#include "capture/ocr/read_front_ends.h"

#include "capture/ocr/column_layout.h"
#include "capture/ocr/line_reading.h"
#include "capture/ocr/reading_order.h"
#include "capture/ocr/ruled_grid.h"
#include "capture/ocr/table_cells.h"
#include "capture/ocr/table_structure.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx::capture::ocr {

namespace {

// Counted after enlargement: 4000 x 3000 at scale 2 makes 4.8e7 and is skipped.
constexpr double mostTablePixels = 4e7;
constexpr int leastTableLines = 4;
constexpr double leastModelSureness = 0.98;

double medianLineHeight(const QList<Line>& lines)
{
    if (lines.isEmpty())
        return 0;
    std::vector<double> heights;
    for (const Line& line : lines)
        heights.push_back(line.corners.boundingRect().height());
    std::sort(heights.begin(), heights.end());
    // The upper middle for an even count: 10, 12, 20, 30 gives 20.
    return heights[heights.size() / 2];
}

} // namespace

bool readTextLines(Engine& engine, const QImage& picture, QStringList& texts, QString& error, const QImage& ownSize)
{
    texts.clear();
    QList<Line> lines;
    if (!readPicture(engine, picture, lines, false, &error, ownSize))
        return false;
    // The edges at the picture's own size, where they are sharp.
    const QImage own = ownSize.isNull() ? picture : ownSize;
    // With a picture 3000 wide and its own size 1500, scale is 2: a median of 40 is searched for
    // as 20, and the edges found are doubled to lie over the lines.
    const double scale = double(picture.width()) / own.width();
    texts = lineTexts(lines, findSeparators(own, medianLineHeight(lines) / scale).scaled(scale));
    return true;
}

bool readForScan(Engine& engine, const QImage& picture, QList<Line>& lines, QString& error, const QImage& ownSize)
{
    lines.clear();
    return readPicture(engine, picture, lines, true, &error, ownSize);
}

bool readWithTables(Engine& engine, const QImage& picture, double scale, QStringList& texts, Table& table,
    QString& error, QList<Line>* linesOut, Separators* separatorsOut)
{
    texts.clear();
    table = {};
    if (linesOut)
        linesOut->clear();
    if (separatorsOut)
        *separatorsOut = {};
    const QImage read = enlargedWithinCap(picture, scale);
    QList<Line> lines;
    if (!readPicture(engine, read, lines, true, &error, read.size() == picture.size() ? QImage() : picture))
        return false;

    // Boxes are taken before the corners are scaled back below, so the column layout works in the
    // enlarged picture's pixels.
    QList<TextBox> boxes;
    for (const Line& line : lines)
        boxes.append(textBoxOf(line));
    // The edges at the picture's own size, where they are sharp.
    const Separators separators = findSeparators(picture, medianLineHeight(lines) / scale);
    texts = lineTexts(lines, separators.scaled(scale));
    table.rows = columnLayout(boxes);

    // ruledGrid and acceptTable work on the picture at its own size, so the lines must be in its
    // pixels by then.
    if (scale > 1) {
        for (Line& line : lines) {
            for (QPointF& p : line.corners)
                p /= scale;
        }
    }
    if (linesOut)
        *linesOut = lines;
    if (separatorsOut)
        *separatorsOut = separators;

    // Still a success: texts, column layout and both optional outputs are already filled.
    if (lines.size() < leastTableLines
        || double(picture.width()) * picture.height() * std::max(scale * scale, 1.0) > mostTablePixels)
        return true;
    try {
        const QImage rgb = onWhite(picture);
        // No division by scale here, as the lines are already scaled back.
        const Grid ruled = ruledGrid(rgb, medianLineHeight(lines));
        // The table-structure model only where rules or columns show a table.
        if (!acceptTable(ruled, lines, table) && (!ruled.cells.isEmpty() || !table.rows.isEmpty())) {
            const Grid modelGrid = readTableStructure(engine, rgb);
            if (modelGrid.sure >= leastModelSureness)
                acceptTable(modelGrid, lines, table);
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "Text recognition: the table model failed, the table is worked out without it:"
                             << QString::fromUtf8(e.what());
    }
    return true;
}

} // namespace qx::capture::ocr
