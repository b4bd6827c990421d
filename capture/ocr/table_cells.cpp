/*
 * Puts recognised lines of text into the cells of a grid and writes the result as HTML or plain
 * text. fillTable gives a line to the cell it overlaps most, or splits it among several, collects
 * the pieces as Word lists parallel to grid.cells, and has joinCellWords turn a list into a cell's
 * text. It then trims empty edge rows and columns and adds text found above or below the grid as
 * rows of its own. acceptTable runs it and keeps the outcome when no visual row was torn and
 * looksLikeTable agrees.
 */
#include "capture/ocr/table_cells.h"

#include "capture/ocr/line_reading.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qx::capture::ocr {

namespace {

// A cell takes part in splitting a line when it covers at least these shares of the line's height
// and width.
constexpr double leastHeightShare = 0.3;
constexpr double leastWidthShare = 0.15;
// Makes a vertical gap count three times, so that a stray line goes to a cell beside it sooner
// than to one above or below: 20 px sideways counts 20, 10 px downwards counts 30.
constexpr double verticalWeight = 3.0;

// Negative when the two lie apart, the size then being the gap between them.
double verticalOverlap(const QRectF& a, const QRectF& b)
{
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
}

bool sameVisualLine(const QRectF& a, const QRectF& b)
{
    // Measured against the lower of the two, so a small word still joins a tall one: heights 20
    // and 10 need 5 px in common.
    return verticalOverlap(a, b) >= 0.5 * std::min(a.height(), b.height());
}

void sortByCentreY(QList<Word>& words)
{
    // Stable, so words with equal centres keep the order they came in.
    std::stable_sort(words.begin(), words.end(),
        [](const Word& a, const Word& b) { return a.rect.center().y() < b.rect.center().y(); });
}

// Appends a word to a cell's text: a space between, except between two wide
// characters (those of one visual line only when they stand close).
void appendWord(QString& text, const Word& word, const Word* previous, bool sameLine)
{
    if (word.text.isEmpty())
        return;
    if (!text.isEmpty()) {
        bool space = true;
        if (isWideChar(text.back().unicode()) && isWideChar(word.text.front().unicode())) {
            // A gap at least as wide as the lower word is high keeps its space. Across a line
            // break there is none, so wide text wrapped inside a cell joins up again.
            space = sameLine && previous
                && word.rect.left() - previous->rect.right() >= std::min(word.rect.height(), previous->rect.height());
        }
        if (space)
            text += u' ';
    }
    text += word.text;
}

// The grid rows, both inclusive, of the cell a line overlaps most or lies nearest to; kept for the
// torn-line count.
struct PlacedLine {
    QRectF rect;
    int firstRow = 0;
    int lastRow = 0;
};

// Moves spans with the kept block of rows and columns; drops those that
// start outside it or cover a single cell once cut.
QList<CellSpan> keptSpans(const QList<CellSpan>& spans, int top, int bottom, int left, int right)
{
    QList<CellSpan> kept;
    for (CellSpan span : spans) {
        if (span.row < top || span.row > bottom || span.column < left || span.column > right)
            continue;
        // Cut before moving, while the span and the limits still count in the old rows. With top 1
        // and bottom 3, a span of 4 rows from row 2 becomes 2 rows from row 1.
        span.rowSpan = std::min(span.rowSpan, bottom - span.row + 1);
        span.columnSpan = std::min(span.columnSpan, right - span.column + 1);
        span.row -= top;
        span.column -= left;
        if (span.rowSpan > 1 || span.columnSpan > 1)
            kept.append(span);
    }
    return kept;
}

} // namespace

// Groups the words into visual lines from top to bottom, then orders a line by left edge. Sorting
// by left edge alone would mix the lines of a cell with wrapped text.
QString joinCellWords(QList<Word> words)
{
    sortByCentreY(words);
    QList<QList<Word>> lines;
    for (const Word& word : words) {
        // Compared with the word added last, not the line's first, so a slightly slanted line can
        // stay together from word to word.
        if (!lines.isEmpty() && sameVisualLine(lines.last().last().rect, word.rect))
            lines.last().append(word);
        else
            lines.append({word});
    }
    QString text;
    for (QList<Word>& line : lines) {
        std::stable_sort(
            line.begin(), line.end(), [](const Word& a, const Word& b) { return a.rect.left() < b.rect.left(); });
        const Word* previous = nullptr;
        for (const Word& word : line) {
            appendWord(text, word, previous, previous != nullptr);
            // An empty word adds no text, so the gap is still measured from the last word that
            // did.
            if (!word.text.isEmpty())
                previous = &word;
        }
    }
    return text;
}

QStringList wordLines(QList<Word> words)
{
    sortByCentreY(words);
    QStringList texts;
    for (qsizetype i = 0; i < words.size();) {
        qsizetype j = i + 1;
        // Compared with the group's first word, which keeps a group from drifting downwards.
        // joinCellWords may still find several lines inside it, but they end up in one text.
        while (j < words.size() && sameVisualLine(words[i].rect, words[j].rect))
            ++j;
        texts.append(joinCellWords(words.mid(i, j - i)));
        i = j;
    }
    return texts;
}

// Adds to `tornLines` without resetting it, so the caller sets the starting value. A grid without
// cells, rows or columns gives the empty table and leaves the count alone.
Table fillTable(const Grid& grid, const QList<Line>& lines, int& tornLines)
{
    if (grid.cells.isEmpty() || grid.rows < 1 || grid.columns < 1)
        return {};
    QList<QList<Word>> cellWords(grid.cells.size());
    QRectF gridRect;
    for (const GridCell& cell : grid.cells)
        gridRect = gridRect.united(cell.rect);
    QList<Word> above, below;
    QList<PlacedLine> placed;

    for (const Line& line : lines) {
        const QString trimmed = line.text.trimmed();
        const QRectF rect = line.corners.boundingRect();
        if (trimmed.isEmpty() || rect.isEmpty())
            continue;

        // The largest overlap wins. The nearest cell counts only until the first overlap is found,
        // and on a tie the earlier cell stays.
        qsizetype best = -1;
        double bestArea = 0;
        double bestDistance = std::numeric_limits<double>::max();
        for (qsizetype i = 0; i < grid.cells.size(); ++i) {
            const QRectF& cell = grid.cells[i].rect;
            const QRectF overlap = rect.intersected(cell);
            const double area = overlap.isEmpty() ? 0.0 : overlap.width() * overlap.height();
            if (area > bestArea) {
                best = i;
                bestArea = area;
            } else if (bestArea == 0 && area == 0) {
                // The gaps are 0 where the line and the cell share a stretch of that axis, so a
                // line level with a cell has a purely horizontal distance.
                const double dx = std::max({0.0, rect.left() - cell.right(), cell.left() - rect.right()});
                const double dy = std::max({0.0, rect.top() - cell.bottom(), cell.top() - rect.bottom()});
                const double d = std::hypot(dx, verticalWeight * dy);
                if (d < bestDistance) {
                    best = i;
                    bestDistance = d;
                }
            }
        }
        const bool overlaps = bestArea > 0;
        if (!overlaps) {
            // A line touching no cell leaves the grid only when its centre is above or below it.
            // One beside the grid or in a gap between cells goes to the nearest cell.
            const double centre = rect.center().y();
            if (centre < gridRect.top()) {
                above.append({rect, trimmed});
                continue;
            }
            if (centre > gridRect.bottom()) {
                below.append({rect, trimmed});
                continue;
            }
        }
        const GridCell& bestCell = grid.cells[best];
        // Records the best cell's rows even when the line is split among several cells below.
        placed.append({rect, bestCell.row, bestCell.row + bestCell.rowSpan - 1});

        QList<qsizetype> candidates;
        // Splitting needs character positions; without them there is no telling where the text
        // crosses from one cell to the next.
        if (overlaps && !line.positions.isEmpty()) {
            for (qsizetype i = 0; i < grid.cells.size(); ++i) {
                // The overlap must also be at least as wide as the line is high. For a line of 200
                // × 20 px that means 6 px of height and 30 px of width, the larger of 20 and 30.
                const QRectF overlap = rect.intersected(grid.cells[i].rect);
                if (!overlap.isEmpty() && overlap.height() >= leastHeightShare * rect.height()
                    && overlap.width() >= rect.height() && overlap.width() >= leastWidthShare * rect.width())
                    candidates.append(i);
            }
            std::stable_sort(candidates.begin(), candidates.end(),
                [&](qsizetype a, qsizetype b) { return grid.cells[a].rect.left() < grid.cells[b].rect.left(); });
            QList<qsizetype> kept;
            for (qsizetype c : candidates) {
                // Keeps one cell of those lying over each other: after a cell from 0 to 100, one
                // starting at 10 is dropped, one starting at 50 or later stays.
                if (kept.isEmpty() || grid.cells[c].rect.left() >= grid.cells[kept.last()].rect.center().x())
                    kept.append(c);
            }
            candidates = kept;
        }
        if (candidates.size() < 2) {
            cellWords[best].append({rect, trimmed});
            continue;
        }

        // The cuts lie halfway between neighbours: a cell ending at 100 and the next starting at
        // 104 are cut at 102.
        QList<double> bounds;
        for (qsizetype i = 1; i < candidates.size(); ++i)
            bounds.append((grid.cells[candidates[i - 1]].rect.right() + grid.cells[candidates[i]].rect.left()) / 2);
        QList<QString> pieces(candidates.size());
        // Indexed like the untrimmed line.text, which the positions refer to; -1 marks a character
        // without a usable position. A position is a share of the line's width, counted from its
        // left edge.
        QList<double> charX(line.text.size(), -1.0);
        for (const CharPosition& p : line.positions) {
            if (p.index >= 0 && p.index < line.text.size() && p.x >= 0)
                charX[p.index] = rect.left() + rect.width() * p.x;
        }
        qsizetype piece = 0;
        for (qsizetype k = 0; k < line.text.size(); ++k) {
            if (charX[k] >= 0) {
                // The number of cuts at or left of the character is its piece: with cuts at 102
                // and 202, x = 150 gives piece 1.
                const qsizetype at
                    = std::count_if(bounds.begin(), bounds.end(), [&](double b) { return b <= charX[k]; });
                // The piece never goes back, so the text keeps its reading order when a position
                // jumps left. A character without a position stays with the one before it.
                piece = std::max(piece, at);
            }
            pieces[piece] += line.text[k];
        }
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            const QString text = pieces[i].trimmed();
            if (text.isEmpty())
                continue;
            // A piece reaches from cut to cut, the outer ones to the line's own ends, so that
            // joinCellWords can order it among the cell's other words.
            const double left = i == 0 ? rect.left() : bounds[i - 1];
            const double right = i + 1 == candidates.size() ? rect.right() : bounds[i];
            cellWords[candidates[i]].append({QRectF(QPointF(left, rect.top()), QPointF(right, rect.bottom())), text});
        }
    }

    // Torn lines: a visual row whose lines share no grid row.
    std::stable_sort(placed.begin(), placed.end(),
        [](const PlacedLine& a, const PlacedLine& b) { return a.rect.center().y() < b.rect.center().y(); });
    for (qsizetype i = 0; i < placed.size();) {
        qsizetype j = i + 1;
        int largestFirst = placed[i].firstRow;
        int smallestLast = placed[i].lastRow;
        while (j < placed.size() && sameVisualLine(placed[i].rect, placed[j].rect)) {
            largestFirst = std::max(largestFirst, placed[j].firstRow);
            smallestLast = std::min(smallestLast, placed[j].lastRow);
            ++j;
        }
        // The row ranges have a row in common when the largest first row is no larger than the
        // smallest last row. Rows 0–0 and 1–1 are torn (1 > 0); 0–1 and 1–1 share row 1.
        if (largestFirst > smallestLast)
            ++tornLines;
        i = j;
    }

    Table table;
    table.rows = QList<QStringList>(grid.rows, QStringList(grid.columns));
    for (qsizetype i = 0; i < grid.cells.size(); ++i) {
        const GridCell& cell = grid.cells[i];
        // Checked before the cell's row and column index the table.
        if (cell.row < 0 || cell.row >= grid.rows || cell.column < 0 || cell.column >= grid.columns)
            continue;
        const QString text = joinCellWords(cellWords[i]);
        QString& at = table.rows[cell.row][cell.column];
        // Two cells may name the same position; their texts are then joined instead of the later
        // replacing the earlier.
        if (at.isEmpty())
            at = text;
        else if (!text.isEmpty())
            at += u' ' + text;
        // A span reaching past the grid is cut at its edge.
        const int rowSpan = std::min(grid.rows - cell.row, cell.rowSpan);
        const int columnSpan = std::min(grid.columns - cell.column, cell.columnSpan);
        if (rowSpan > 1 || columnSpan > 1)
            table.spans.append({cell.row, cell.column, rowSpan, columnSpan});
    }

    auto rowEmpty = [&](int r) {
        return std::all_of(table.rows[r].begin(), table.rows[r].end(), [](const QString& t) { return t.isEmpty(); });
    };
    auto columnEmpty = [&](int c) {
        return std::all_of(table.rows.begin(), table.rows.end(), [c](const QStringList& r) { return r[c].isEmpty(); });
    };
    int top = 0, bottom = grid.rows - 1, left = 0, right = grid.columns - 1;
    while (top <= bottom && rowEmpty(top))
        ++top;
    // With no text in any cell the result is the empty table. Past this point at least one text
    // exists, which is what stops the three loops below before they run out of range.
    if (top > bottom)
        return {};
    while (rowEmpty(bottom))
        --bottom;
    while (columnEmpty(left))
        ++left;
    while (columnEmpty(right))
        --right;
    if (top > 0 || bottom < grid.rows - 1 || left > 0 || right < grid.columns - 1) {
        QList<QStringList> rows;
        for (int r = top; r <= bottom; ++r)
            rows.append(table.rows[r].mid(left, right - left + 1));
        table.spans = keptSpans(table.spans, top, bottom, left, right);
        table.rows = rows;
    }

    // Taken after trimming, so the added rows are as long as the others. Their text sits in the
    // first column.
    const int width = int(table.rows.first().size());
    auto textRow = [width](const QString& text) {
        QStringList row(width);
        row[0] = text;
        return row;
    };
    const QStringList aboveTexts = wordLines(above);
    // Backwards, since prepending turns the order round: the topmost line goes in last and ends up
    // first.
    for (qsizetype i = aboveTexts.size() - 1; i >= 0; --i)
        table.rows.prepend(textRow(aboveTexts[i]));
    // The rows put in front push the spans down: with two of them, a span at row 0 moves to row 2.
    // Rows added at the end move nothing.
    for (CellSpan& span : table.spans)
        span.row += int(aboveTexts.size());
    for (const QString& text : wordLines(below))
        table.rows.append(textRow(text));
    return table;
}

// Wants two rows with at least two texts, and two columns with text in at least two of those rows.
// Rows with a single text, such as a heading, count for neither. The rows (a, b, empty) and (c,
// empty, d) fail, as only the first column is filled twice.
bool looksLikeTable(const Table& table)
{
    int fullRows = 0;
    QList<int> perColumn;
    for (const QStringList& row : table.rows) {
        int filled = 0;
        for (const QString& text : row)
            filled += text.trimmed().isEmpty() ? 0 : 1;
        if (filled <= 1)
            continue;
        ++fullRows;
        if (perColumn.size() < row.size())
            perColumn.resize(row.size(), 0);
        for (qsizetype c = 0; c < row.size(); ++c)
            perColumn[c] += row[c].trimmed().isEmpty() ? 0 : 1;
    }
    return fullRows >= 2 && std::count_if(perColumn.begin(), perColumn.end(), [](int n) { return n > 1; }) >= 2;
}

// Leaves `table` as it was when it returns false. One torn visual row is enough to refuse the
// grid.
bool acceptTable(const Grid& grid, const QList<Line>& lines, Table& table)
{
    if (grid.rows < 2 || grid.columns < 2)
        return false;
    int torn = 0;
    Table filled = fillTable(grid, lines, torn);
    if (torn != 0 || !looksLikeTable(filled))
        return false;
    table = std::move(filled);
    return true;
}

bool isNumberLike(const QString& cell)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // Matches 3/14, 1-2 and 2E10, but not 3/14/20 or 2.5E3.
    static const QRegularExpression dateOrExponent(QStringLiteral("^([0-9]{1,2}[-/][0-9]{1,2}|[0-9]+[Ee][0-9]+)$"));
    const QString text = cell.trimmed();
    // Of plain digits, those count that would lose something as a number: leading zeros, as in
    // 007, or digits past the eleventh. 0 and 12345 do not, and stay numbers.
    if (digits.match(text).hasMatch())
        return text.size() > 11 || (text.size() >= 2 && text.startsWith(u'0'));
    return dateOrExponent.match(text).hasMatch();
}

QString tableHtml(const Table& table)
{
    const int rows = int(table.rows.size());
    const int columns = rows ? int(table.rows.first().size()) : 0;
    // One flag per position, row by row, for those hidden under a merged cell. In a table of 3
    // columns, a span of 1 × 2 at row 1, column 0 has key 3 and covers index 4.
    std::vector<char> covered(size_t(rows) * columns, 0);
    QHash<int, CellSpan> startsAt;
    for (const CellSpan& span : table.spans) {
        startsAt.insert(span.row * columns + span.column, span);
        for (int r = span.row; r < std::min(rows, span.row + span.rowSpan); ++r)
            for (int c = span.column; c < std::min(columns, span.column + span.columnSpan); ++c)
                if (r != span.row || c != span.column)
                    covered[size_t(r) * columns + c] = 1;
    }
    QString html = QStringLiteral("<table>");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < int(table.rows[r].size()); ++c) {
            // A covered position writes no <td>; an extra one would push the rest of the row to
            // the right.
            if (c < columns && covered[size_t(r) * columns + c])
                continue;
            const QString& text = table.rows[r][c];
            html += QStringLiteral("<td");
            const auto span = startsAt.constFind(r * columns + c);
            if (span != startsAt.cend() && span->rowSpan > 1)
                html += QStringLiteral(" rowspan=\"%1\"").arg(span->rowSpan);
            if (span != startsAt.cend() && span->columnSpan > 1)
                html += QStringLiteral(" colspan=\"%1\"").arg(span->columnSpan);
            if (isNumberLike(text))
                html += QStringLiteral(" style='mso-number-format:\"\\@\"'");
            html += u'>' + text.toHtmlEscaped() + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

QString tableText(const Table& table)
{
    QStringList rows;
    for (const QStringList& row : table.rows) {
        QStringList cells;
        // Works on a copy. Tabs and line breaks inside a text become spaces, as they would
        // otherwise read as new cells or rows. Positions under a merged cell stay as empty fields,
        // so the columns line up.
        for (QString text : row)
            cells.append(text.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' '));
        rows.append(cells.join(u'\t'));
    }
    return rows.join(u'\n');
}

} // namespace qx::capture::ocr
