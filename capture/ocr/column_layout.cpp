/*
 * Builds a text table from loose boxes by finding where text stands across the page. Rows with two
 * or more boxes supply horizontal intervals, which are merged into bands, the columns; then the
 * boxes of every row, single ones included, are put into a band and joined into cell text. Fewer
 * than two such rows, or fewer than two bands, give no table.
 */
#include "capture/ocr/column_layout.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace qx::capture::ocr {

QList<QStringList> columnLayout(const QList<TextBox>& boxes)
{
    const QList<Row> rows = groupRows(boxes);
    std::vector<double> heights;
    std::vector<std::pair<double, double>> intervals;
    int multiBoxRows = 0;
    for (const Row& row : rows) {
        for (const TextBox* box : row.boxes)
            heights.push_back(box->bottom - box->top);
        if (row.boxes.size() >= 2) {
            ++multiBoxRows;
            for (const TextBox* box : row.boxes)
                intervals.emplace_back(box->left, box->right);
        }
    }
    // Past this check there are at least four boxes, so the median below has something to index.
    if (multiBoxRows < 2)
        return {};
    std::sort(heights.begin(), heights.end());
    const double typical = heights[heights.size() / 2];

    std::sort(intervals.begin(), intervals.end());
    std::vector<std::pair<double, double>> bands;
    for (const auto& interval : intervals) {
        // Sorted by left edge, intervals closer than half the typical height fuse. With height 20,
        // 0-50 and 55-100 become 0-100, while 120-180 is 20 away and opens a new band.
        if (!bands.empty() && interval.first - bands.back().second < 0.5 * typical)
            bands.back().second = std::max(bands.back().second, interval.second);
        else
            bands.push_back(interval);
    }
    if (bands.size() < 2)
        return {};

    QList<QStringList> table;
    for (const Row& row : rows) {
        std::vector<std::vector<const TextBox*>> cells(bands.size());
        for (const TextBox* box : row.boxes) {
            size_t chosen = bands.size();
            // The leftmost overlapped band wins, so a box spanning several columns lands in the
            // first.
            for (size_t b = 0; b < bands.size() && chosen == bands.size(); ++b) {
                if (box->right > bands[b].first && bands[b].second > box->left)
                    chosen = b;
            }
            if (chosen == bands.size()) {
                double nearest = std::numeric_limits<double>::max();
                for (size_t b = 0; b < bands.size(); ++b) {
                    // Without overlap the larger difference is the gap to the band, whichever side
                    // it lies on.
                    const double d = std::max(box->left - bands[b].second, bands[b].first - box->right);
                    if (d < nearest) {
                        nearest = d;
                        chosen = b;
                    }
                }
            }
            cells[chosen].push_back(box);
        }
        QStringList texts;
        for (const std::vector<const TextBox*>& cell : cells) {
            QString text;
            const TextBox* previous = nullptr;
            for (const TextBox* box : cell) {
                if (!box->text.isEmpty()) {
                    if (!text.isEmpty()
                        && !(previous
                            && joinsWithoutSpace(text.back(), box->text.front(), box->left - previous->right,
                                previous->bottom - previous->top, box->bottom - box->top)))
                        text += u' ';
                    text += box->text;
                }
                previous = box;
            }
            texts.append(text);
        }
        table.append(texts);
    }
    return table;
}

} // namespace qx::capture::ocr
