/*
 * Links the lines read from a picture to the text made of them, so that a selection in the text
 * can be drawn as boxes and a point on the picture turned into a text position. Result::build
 * places the lines in indices of the recognised text, and these places stay fixed afterwards.
 * Edits change only the current text and sourceIndex, the map from its units back to recognised
 * indices, and the queries go through that map. The lookups need the words sorted by start and
 * free of overlaps, which build ensures.
 */
#include "capture/ocr/result_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx::capture::ocr {

// Works on character centres: known ones come from the positions, unknown ones are interpolated,
// and an inner caret place is the mean of the two centres beside it. With three characters and
// only the middle one known, at 0.5, the centres become 1/6, 1/2 and 5/6 and the edges 0, 1/3, 2/3
// and 1. Empty text gives the single edge 1.
QList<double> charEdges(const QString& text, const QList<CharPosition>& positions)
{
    const int length = int(text.size());
    QList<double> pos(length, -1.0);
    for (const CharPosition& p : positions) {
        if (p.index >= 0 && p.index < length && p.x >= 0 && !std::isnan(p.x))
            pos[p.index] = std::min(double(p.x), 1.0);
    }
    // Centres must not run backwards, or the carets would cross. A place left of the highest one
    // so far is forgotten and interpolated below; equal places stay.
    double highest = 0;
    for (double& p : pos) {
        if (p < 0)
            continue;
        if (p < highest)
            p = -1;
        else
            highest = p;
    }

    QList<int> starts; // first unit of each character
    for (int i = 0; i < length; ++i) {
        if (i > 0 && text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            continue;
        starts.append(i);
    }
    const int n = int(starts.size());
    QList<double> centre(n, -1.0);
    for (int j = 0; j < n; ++j)
        centre[j] = pos[starts[j]];

    // The ends of the line serve as known neighbours half a character outside the first and last
    // centre, with the values 0 and 1. Without any known position the characters are thus spread
    // evenly.
    double leftIndex = -0.5;
    double leftValue = 0.0;
    for (int j = 0; j <= n; ++j) {
        if (j < n && centre[j] < 0)
            continue;
        const double rightIndex = j < n ? j : n - 0.5;
        const double rightValue = j < n ? centre[j] : 1.0;
        for (int k = int(std::floor(leftIndex)) + 1; k < j; ++k) {
            if (k >= 0 && centre[k] < 0)
                centre[k] = (k - leftIndex) * (rightValue - leftValue) / (rightIndex - leftIndex) + leftValue;
        }
        if (j < n) {
            leftIndex = j;
            leftValue = centre[j];
        }
    }

    QList<double> between(n + 1, 0.0);
    between[n] = 1.0;
    for (int j = 1; j < n; ++j)
        between[j] = (centre[j - 1] + centre[j]) / 2;

    // Both units of a surrogate pair get the caret place before their character, so the first of
    // them has no width of its own.
    QList<double> edges(length + 1, 1.0);
    for (int j = 0; j < n; ++j) {
        const int end = j + 1 < n ? starts[j + 1] : length;
        for (int u = starts[j]; u < end; ++u)
            edges[u] = between[j];
    }
    return edges;
}

// Expects `placed` in ascending offset: a line that starts before the last accepted one ends is
// dropped, as is one with empty text, a range outside the text or a flat box. So every word has a
// width that positionAt can divide by.
Result Result::build(const QString& text, const QList<PlacedLine>& placed)
{
    Result result;
    result.text = text;
    result.sourceIndex.resize(text.size());
    for (int i = 0; i < int(text.size()); ++i)
        result.sourceIndex[i] = i;

    int scan = 0;
    int breaks = 0;
    int lastEnd = 0;
    for (const PlacedLine& p : placed) {
        const RedactLine& line = p.line;
        const int length = int(line.text.size());
        const QRectF box = line.corners.boundingRect();
        if (line.text.isEmpty() || p.offset < 0 || qint64(p.offset) + length > text.size() || box.width() <= 0
            || box.height() <= 0 || p.offset < lastEnd)
            continue;
        // Counts only the stretch since the last accepted line. A skipped line leaves `scan`
        // alone, so the breaks around it are counted with the next accepted one.
        breaks += int(QStringView(text).mid(scan, p.offset - scan).count(u'\n'));
        scan = p.offset;

        PlacedWord word;
        word.box = box;
        word.start = p.offset;
        word.end = p.offset + length;
        word.row = breaks;
        word.whole = line.positions.isEmpty();
        if (!word.whole)
            word.edges = charEdges(line.text, line.positions);

        if (!result.rows.isEmpty() && result.words.last().row == word.row) {
            PlacedRow& row = result.rows.last();
            row.top = std::min(row.top, box.top());
            row.bottom = std::max(row.bottom, box.bottom());
            ++row.wordCount;
        } else {
            result.rows.append({box.top(), box.bottom(), int(result.words.size()), 1});
        }
        lastEnd = word.end;
        result.words.append(word);
    }
    return result;
}

// The common start and end keep their indices; the middle is compared with differences in white
// space allowed. Turning the spaces of "a b c" into line breaks gives the indices 0, -1, 2, -1, 4.
// Entries are copied from the old map, so they still mean the recognised text after many edits.
void Result::edited(const QString& next)
{
    if (next == text)
        return;
    const int oldLength = int(text.size());
    const int newLength = int(next.size());
    int prefix = 0;
    while (prefix < oldLength && prefix < newLength && text[prefix] == next[prefix])
        ++prefix;
    // Bounded by what the prefix left over, so that the two never overlap: from "aa" to "a" the
    // prefix is 1 and the suffix 0.
    int suffix = 0;
    while (suffix < oldLength - prefix && suffix < newLength - prefix
        && text[oldLength - 1 - suffix] == next[newLength - 1 - suffix])
        ++suffix;

    QList<int> middle;
    int j = prefix;
    int i = prefix;
    const int oldEnd = oldLength - suffix;
    const int newEnd = newLength - suffix;
    bool matched = true;
    while (i < newEnd || j < oldEnd) {
        if (i < newEnd && j < oldEnd && next[i] == text[j]) {
            middle.append(sourceIndex[j]);
            ++i;
            ++j;
        } else if (j < oldEnd && text[j].isSpace()) {
            ++j;
        } else if (i < newEnd && next[i].isSpace()) {
            middle.append(-1);
            ++i;
        } else {
            matched = false;
            break;
        }
    }
    // A single difference other than white space makes the whole middle count as typed, even the
    // part that had matched so far.
    if (!matched)
        middle = QList<int>(newEnd - prefix, -1);

    QList<int> index = sourceIndex.mid(0, prefix);
    index.append(middle);
    index.append(sourceIndex.mid(oldLength - suffix));
    text = next;
    sourceIndex = index;
}

// Steps back one from the first word that starts after the index. An index between two words, such
// as a line break, gives -1.
int Result::wordContaining(int index) const
{
    const auto after = std::upper_bound(
        words.cbegin(), words.cend(), index, [](int value, const PlacedWord& word) { return value < word.start; });
    if (after == words.cbegin())
        return -1;
    const int found = int(after - words.cbegin()) - 1;
    return index < words[found].end ? found : -1;
}

// The index must lie inside the word. A unit without width is widened to the next edge further
// right, or to an earlier one when none follows: with the edges 0, 0, 1 of a surrogate pair, both
// units get the full width.
QRectF Result::charBox(const PlacedWord& word, int index) const
{
    if (word.whole)
        return word.box;
    const int k = index - word.start;
    double b = word.edges[k];
    double a = word.edges[k + 1];
    int next = k + 1;
    while (a <= b && next + 1 < int(word.edges.size()))
        a = word.edges[++next];
    if (a <= b) {
        a = word.edges[k + 1];
        int back = k;
        while (b >= a && back > 0)
            b = word.edges[--back];
    }
    return QRectF(
        word.box.left() + word.box.width() * b, word.box.top(), word.box.width() * (a - b), word.box.height());
}

QList<QRectF> Result::selectionBoxes(int from, int to) const
{
    QList<QRectF> boxes;
    QRectF current;
    int currentWord = -1;
    int previous = -2;
    auto close = [&] {
        if (currentWord >= 0 && current.width() > 0)
            boxes.append(current);
        currentWord = -1;
        current = QRectF();
    };
    const int end = std::min(to, int(sourceIndex.size()));
    for (int p = std::max(from, 0); p < end; ++p) {
        const int e = sourceIndex[p];
        if (e < 0)
            continue;
        const int w = wordContaining(e);
        if (w < 0)
            continue;
        const QRectF box = charBox(words[w], e);
        // Typed characters were passed over without closing the box, so a word with something
        // typed into it stays in one piece. A deleted character leaves a jump in the indices and
        // splits the box.
        if (w != currentWord || e != previous + 1) {
            close();
            currentWord = w;
            current = box;
        } else {
            current = current.united(box);
        }
        previous = e;
    }
    close();
    return boxes;
}

int Result::positionAt(QPointF point) const
{
    if (words.isEmpty())
        return -1;
    auto span = [](double value, double low, double high) {
        return value < low ? low - value : value > high ? value - high : 0.0;
    };
    int bestRow = 0;
    double bestRowDistance = std::numeric_limits<double>::infinity();
    for (int r = 0; r < int(rows.size()); ++r) {
        const PlacedRow& row = rows[r];
        // Inside a row the span is 0, and the small second term picks the nearer middle where rows
        // overlap: at y = 18, rows from 0 to 20 and from 16 to 40 score 0.0008 and 0.001, so the
        // first wins.
        const double d
            = span(point.y(), row.top, row.bottom) + 0.0001 * std::abs(point.y() - (row.top + row.bottom) / 2);
        if (d < bestRowDistance) {
            bestRowDistance = d;
            bestRow = r;
        }
    }
    const PlacedRow& row = rows[bestRow];
    int bestWord = row.firstWord;
    double bestWordDistance = std::numeric_limits<double>::infinity();
    for (int w = row.firstWord; w < row.firstWord + row.wordCount; ++w) {
        const double d = span(point.x(), words[w].box.left(), words[w].box.right());
        if (d < bestWordDistance) {
            bestWordDistance = d;
            bestWord = w;
        }
    }
    const PlacedWord& word = words[bestWord];
    const int count = word.end - word.start;
    int c = count;
    if (word.whole) {
        c = word.box.center().y() > point.y() ? 0 : count;
    } else {
        const double u = (point.x() - word.box.left()) / word.box.width();
        for (int j = 0; j < count; ++j) {
            if (u < (word.edges[j] + word.edges[j + 1]) / 2) {
                c = j;
                break;
            }
        }
        // Moves the caret from the second unit of a surrogate pair to the first. It steps back
        // once at most, as the edge after the new place is then equal to it.
        while (c >= 1 && c < count && word.edges[c] == word.edges[c - 1] && word.edges[c] < word.edges[c + 1])
            --c;
    }
    // The end of a word maps to just after the last surviving character read before that end, not
    // to the next surviving one, so the caret stays ahead of anything typed behind the word.
    if (c == count) {
        for (int p = int(sourceIndex.size()) - 1; p >= 0; --p) {
            if (sourceIndex[p] >= 0 && sourceIndex[p] < word.end)
                return p + 1;
        }
        return 0;
    }
    // Typed units hold -1 and never reach the target. If the character itself was deleted, the
    // next surviving one is taken.
    const int target = word.start + c;
    for (int p = 0; p < int(sourceIndex.size()); ++p) {
        if (sourceIndex[p] >= target)
            return p;
    }
    return int(sourceIndex.size());
}

bool Result::wordsAt(QPointF point, double padding) const
{
    const double grow = std::max(padding, 0.0);
    return std::any_of(words.cbegin(), words.cend(),
        [&](const PlacedWord& word) { return word.box.adjusted(-grow, -grow, grow, grow).contains(point); });
}

} // namespace qx::capture::ocr
