#include "capture/ocr/reading_order.h"

#include "capture/ocr/line_reading.h"
#include "capture/ocr/text_blocks.h"

#include <algorithm>
#include <cmath>

namespace qx::capture::ocr {

namespace {

// Boxes whose heights differ by at most this factor are lines of one size.
constexpr double sameSize = 1.25;

// A box stands in a row when it lies within the row's rows or the other way
// round, or when their middles lie within half a height of each other: for
// lines of one size the lower height, else the higher. Middles and the lower
// height, not edges: how far a detected box reaches beyond its letters moves
// both its edges alike, and it differs between the models' forms, so that a
// test on the higher box's height or on the overlap of the two, which comes
// to the same, parted or joined one page's rows by the form.
bool sameRow(const Row& row, const TextBox& box)
{
    if ((box.top >= row.top && box.bottom <= row.bottom) || (row.top >= box.top && row.bottom <= box.bottom))
        return true;
    const double lower = std::min(row.bottom - row.top, box.bottom - box.top);
    const double higher = std::max(row.bottom - row.top, box.bottom - box.top);
    const double apart = std::abs(row.top + row.bottom - box.top - box.bottom) / 2;
    return apart <= 0.5 * (higher <= sameSize * lower ? lower : higher);
}

} // namespace

QList<Row> groupRowsOf(QList<const TextBox*> sorted)
{
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const TextBox* a, const TextBox* b) { return a->top + a->bottom < b->top + b->bottom; });

    QList<Row> rows;
    for (const TextBox* box : sorted) {
        bool placed = false;
        for (qsizetype i = rows.size() - 1; i >= 0 && !placed; --i) {
            Row& row = rows[i];
            if (sameRow(row, *box)) {
                row.top = std::min(row.top, box->top);
                row.bottom = std::max(row.bottom, box->bottom);
                row.boxes.append(box);
                placed = true;
            }
        }
        if (!placed)
            rows.append(Row{box->top, box->bottom, {box}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.top < b.top; });
    for (Row& row : rows) {
        std::stable_sort(
            row.boxes.begin(), row.boxes.end(), [](const TextBox* a, const TextBox* b) { return a->left < b->left; });
    }
    return rows;
}

namespace {

QList<RowText> rowTexts(const QList<Line>& lines, const Separators& separators, bool withTags)
{
    QList<TextBox> boxes;
    for (qsizetype i = 0; i < lines.size(); ++i)
        boxes.append(textBoxOf(lines[i], withTags ? int(i) : -1));
    QList<RowText> out;
    for (const Row& row : readingRows(boxes, separators)) {
        RowText rowText;
        for (qsizetype i = 0; i < row.boxes.size(); ++i) {
            const TextBox& box = *row.boxes[i];
            if (i > 0 && !rowText.text.isEmpty() && !box.text.isEmpty()) {
                const TextBox& previous = *row.boxes[i - 1];
                if (!joinsWithoutSpace(rowText.text.back(), box.text.front(), box.left - previous.right,
                        previous.bottom - previous.top, box.bottom - box.top))
                    rowText.text += u' ';
            }
            if (withTags)
                rowText.spans.append({int(rowText.text.size()), box.tag});
            rowText.text += box.text;
        }
        out.append(rowText);
    }
    return out;
}

} // namespace

bool joinsWithoutSpace(QChar last, QChar first, double gap, double height1, double height2)
{
    return isWideChar(last.unicode()) && isWideChar(first.unicode()) && gap < std::min(height1, height2);
}

TextBox textBoxOf(const Line& line, int tag)
{
    const QRectF bounds = line.corners.boundingRect();
    return {bounds.left(), bounds.top(), bounds.right(), bounds.bottom(), line.text, tag};
}

QList<Row> groupRows(const QList<TextBox>& boxes)
{
    QList<const TextBox*> all;
    for (const TextBox& box : boxes)
        all.append(&box);
    return groupRowsOf(all);
}

QStringList lineTexts(const QList<Line>& lines, const Separators& separators)
{
    QStringList out;
    for (const RowText& row : rowTexts(lines, separators, false))
        out.append(row.text);
    return out;
}

QList<RowText> lineToText(const QList<Line>& lines, const Separators& separators)
{
    return rowTexts(lines, separators, true);
}

} // namespace qx::capture::ocr
