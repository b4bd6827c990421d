/*
 * Runs the table-structure model on a picture and turns its output into a Grid. readTableStructure
 * scales and normalises the picture, picks the likeliest token at each step and gathers a box for
 * each token that opens a cell. tokensToGrid then walks the tokens, takes the boxes in the same
 * order and hands finished cells to GridBuilder, which finds their columns. Tokens and boxes must
 * stay in step, since a box belongs to a cell by order alone.
 */
#include "capture/ocr/table_structure.h"

#include "capture/ocr/engine.h"
#include "capture/ocr/line_reading.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qx::capture::ocr {

namespace {

constexpr int side = 488;
// A picture whose mean byte value is below this is inverted before it goes to the model.
constexpr int darkMean = 110;
// Keeps a misread span from blowing up the grid. The same clamp lifts the 0 that spanNumber gives
// for a non-number to 1.
constexpr int largestSpan = 64;

// Places cells row by row into the first free columns.
class GridBuilder {
public:
    void nextRow() { ++row_; }
    void place(int rowSpan, int columnSpan, const QRectF& box)
    {
        // A cell before any <tr> opens row 0.
        if (row_ < 0)
            row_ = 0;
        rowSpan = std::clamp(rowSpan, 1, largestSpan);
        columnSpan = std::clamp(columnSpan, 1, largestSpan);
        int column = 0;
        // Skips positions held by row spans from above: after a cell of 2 rows at row 0, column 0,
        // the next row's first cell lands in column 1.
        while (taken(row_, column))
            ++column;
        for (int r = row_; r < row_ + rowSpan; ++r) {
            if (int(taken_.size()) <= r)
                taken_.resize(r + 1);
            std::vector<bool>& columns = taken_[r];
            if (int(columns.size()) < column + columnSpan)
                columns.resize(column + columnSpan, false);
            std::fill(columns.begin() + column, columns.begin() + column + columnSpan, true);
        }
        // Counts rows that got a cell, so empty rows at the end do not make the grid longer.
        largestRow_ = std::max(largestRow_, row_);
        grid_.columns = std::max(grid_.columns, column + columnSpan);
        grid_.cells.append({row_, column, rowSpan, columnSpan, box});
    }
    Grid finish()
    {
        grid_.rows = largestRow_ + 1;
        // The height is known only now, so row spans are cut here: in a grid of 2 rows, a span of
        // 3 from row 1 becomes 1.
        for (GridCell& cell : grid_.cells)
            cell.rowSpan = std::min(cell.rowSpan, grid_.rows - cell.row);
        return grid_;
    }

private:
    // Positions beyond what is stored are free.
    bool taken(int r, int c) const { return r < int(taken_.size()) && c < int(taken_[r].size()) && taken_[r][c]; }
    Grid grid_;
    // -1 stands for no row yet; the first nextRow() makes it 0.
    int row_ = -1;
    int largestRow_ = -1;
    std::vector<std::vector<bool>> taken_;
};

// A cell opened by "<td" whose span tokens may still follow; it can be placed only once they are
// known.
struct PendingCell {
    int rowSpan = 1;
    int columnSpan = 1;
    QRectF box;
};

} // namespace

int spanNumber(const QString& token)
{
    const qsizetype first = token.indexOf(u'"');
    const qsizetype last = token.lastIndexOf(u'"');
    if (first < 0 || last <= first)
        return 1;
    bool ok = false;
    const int value = token.mid(first + 1, last - first - 1).toInt(&ok, 10);
    return ok ? value : 0;
}

// For example <tr>, <td, colspan 2, </td>, <tr> and two <td></td> give a cell of 2 columns at row
// 0 and cells at row 1, columns 0 and 1.
Grid tokensToGrid(const QStringList& tokens, const QList<QRectF>& boxes)
{
    GridBuilder builder;
    std::optional<PendingCell> pending;
    qsizetype box = 0;
    // When the boxes run out, a cell gets a null rectangle and still keeps its place in the grid.
    auto nextBox = [&] { return box < boxes.size() ? boxes[box++] : (++box, QRectF()); };
    auto placePending = [&] {
        if (pending)
            builder.place(pending->rowSpan, pending->columnSpan, pending->box);
        pending.reset();
    };
    for (const QString& token : tokens) {
        if (token == "<tr>") {
            placePending();
            builder.nextRow();
        } else if (token == "<td></td>") {
            builder.place(1, 1, nextBox());
        } else if (token == "<td") {
            placePending();
            // The box is taken on opening, not on placing, to follow the token order.
            pending = PendingCell{1, 1, nextBox()};
        } else if (pending) {
            if (token.startsWith(" colspan"))
                pending->columnSpan = spanNumber(token);
            else if (token.startsWith(" rowspan"))
                pending->rowSpan = spanNumber(token);
            else if (token == "</td>")
                placePending();
        }
    }
    // A sequence that stops inside a cell still gets that cell.
    placePending();
    return builder.finish();
}

Grid readTableStructure(Engine& engine, const QImage& picture)
{
    if (!engine.loadTableModel() || picture.isNull())
        return {};
    const int w = picture.width();
    const int h = picture.height();
    const int longest = std::max(w, h);
    const double p = double(side) / longest;
    // Keeps the proportions: 976 × 488 becomes 488 × 244. At least 1 px remains of a very narrow
    // side, as 5000 × 5 would otherwise round down to a height of 0.
    QImage scaled = fitPicture(picture, std::clamp(int(w * p), 1, side), std::clamp(int(h * p), 1, side));

    qint64 bytes = 0;
    for (int y = 0; y < scaled.height(); ++y) {
        // Read line by line, as an image's lines may be padded at the end.
        const uchar* line = scaled.constScanLine(y);
        for (int x = 0; x < 3 * scaled.width(); ++x)
            bytes += line[x];
    }
    if (bytes / (qint64(scaled.width()) * scaled.height() * 3) < darkMean)
        scaled.invertPixels();

    // Three planes, one per colour, with the picture at the top left. The rest stays 0, which
    // after the normalisation below is the mean colour.
    std::vector<float> tensor(size_t(3) * side * side, 0.0f);
    const size_t plane = size_t(side) * side;
    for (int y = 0; y < scaled.height(); ++y) {
        const uchar* line = scaled.constScanLine(y);
        for (int x = 0; x < scaled.width(); ++x) {
            const size_t at = size_t(y) * side + x;
            // The planes take a pixel's bytes in reverse order, the third byte first.
            tensor[at] = (line[3 * x + 2] / 255.0f - 0.485f) / 0.229f;
            tensor[plane + at] = (line[3 * x + 1] / 255.0f - 0.456f) / 0.224f;
            tensor[2 * plane + at] = (line[3 * x] / 255.0f - 0.406f) / 0.225f;
        }
    }
    OrtPtr<OrtValue> input = floatTensor(engine.memoryInfo.get(), tensor, {1, 3, side, side});
    std::vector<OrtPtr<OrtValue>> outputs = runSession(
        engine.tableSession.get(), engine.tableInput, input.get(), {engine.tableOutputs[0], engine.tableOutputs[1]});

    const std::vector<int64_t> first = tensorShape(outputs[0].get());
    const std::vector<int64_t> second = tensorShape(outputs[1].get());
    // Both outputs must have the same number of steps, because one step index reads them both.
    if (first.size() != 3 || second.size() != 3 || first[1] != second[1])
        throw std::runtime_error("unexpected table model output");
    const int64_t words = engine.tableWords.size();
    // The outputs are told apart by their last dimension: the structure has one score per word,
    // the locations 4 or 8 coordinates.
    const bool structureFirst = first[2] == words;
    const std::vector<int64_t>& structureShape = structureFirst ? first : second;
    const std::vector<int64_t>& locationShape = structureFirst ? second : first;
    if (structureShape[2] != words || (locationShape[2] != 4 && locationShape[2] != 8))
        throw std::runtime_error("the table model's words do not match its classes");
    const float* structure = tensorData(outputs[structureFirst ? 0 : 1].get());
    const float* location = tensorData(outputs[structureFirst ? 1 : 0].get());
    const int64_t steps = first[1];
    const int64_t corners = locationShape[2];

    QStringList tokens;
    QList<QRectF> boxes;
    double sum = 0;
    bool ended = false;
    for (int64_t t = 0; t < steps; ++t) {
        const float* row = structure + t * words;
        const int64_t best = std::max_element(row, row + words) - row;
        // The last class ends the sequence, except at step 0, where it is skipped like class 0.
        if (best == words - 1 && t > 0) {
            ended = true;
            break;
        }
        if (best == 0 || best == words - 1)
            continue;
        const QString& token = engine.tableWords[best];
        tokens.append(token);
        sum += row[best];
        if (token == "<td" || token == "<td></td>") {
            const float* box = location + t * corners;
            // The smallest rectangle round the points, whether 2 or 4 of them; the starting values
            // are the opposite ends of the range 0 to 1.
            double left = 1, right = 0, top = 1, bottom = 0;
            for (int64_t i = 0; i + 1 < corners; i += 2) {
                left = std::min<double>(left, box[i]);
                right = std::max<double>(right, box[i]);
                top = std::min<double>(top, box[i + 1]);
                bottom = std::max<double>(bottom, box[i + 1]);
            }
            // Coordinates are shares of the padded square, so both axes scale by the longer side:
            // in a 976 × 488 picture a bottom of 0.5 is 488, the full height.
            boxes.append(QRectF(QPointF(left * longest, top * longest), QPointF(right * longest, bottom * longest)));
        }
    }
    // Without an end the table may be cut off, so no partial grid is returned.
    if (!ended)
        return {};
    Grid grid = tokensToGrid(tokens, boxes);
    grid.sure = tokens.isEmpty() ? 0.0 : sum / tokens.size();
    return grid;
}

} // namespace qx::capture::ocr
