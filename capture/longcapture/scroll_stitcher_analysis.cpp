// Frame analysis and the shift search of the scroll stitcher.
#include "capture/longcapture/scroll_stitcher.h"

#include "capture/longcapture/stitch_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qx::capture {

namespace {

// Reduces each frame to luma figures for 16 vertical lanes per row and finds how many rows one
// frame has moved against another. analyse builds those figures and an index of textured lane
// rows. findShift marks the lane rows that stand still, takes out bars and static side lanes, and
// lets the index vote for shifts. It then scores the most voted ones on actual pixels, with looser
// tests when none passes. A Comparison carries the shared state of one such search, so its band,
// exclusions and shift limit must be set before votes, shiftCost or refineShift use them. The
// learned bars, lane mask, last shift and lost count are only read here.
constexpr int bucketCount = 16384;
// A key held by more old rows than this casts no votes: lines that recur all over the frame would
// vote for many shifts at once and cost time for each pair.
constexpr int maxBucketRows = 48;

// Needs lane below 16, meanQuarter below 64 and code below 16, so that keys stay unique and below
// bucketCount. Lane 2 with mean 130 and code 3 gives 2048 + 32 * 16 + 3 = 2563.
int bucketKey(int lane, int meanQuarter, int code)
{
    return lane * 1024 + meanQuarter * 16 + code;
}

struct LaneTexture {
    std::uint8_t code = 0;
    bool flat = false; // every pixel of the lane row has one value
};

// Grades a lane row by the steps between neighbouring pixels, so even brightness of any level has
// code 0. Code 0 keeps a lane row out of the index and, unless the other frame has texture there,
// out of the scores.
LaneTexture laneTexture(const std::uint8_t* l, int w)
{
    // A lane of one pixel or none has no neighbours to compare, and w - 1 is the divisor below.
    if (w <= 1)
        return {0, true};
    const int sumAbs = int(stitch::sad(l + 1, l, w - 1));
    // Four times the mean step, so 4 stands for one luma level per pixel.
    const int b = (sumAbs * 4) / (w - 1);
    // The code grows by one with each doubling: b from 4 to 7 gives 1, 8 to 15 gives 2, 16 to 31
    // gives 3. The largest possible step, 255 per pixel, gives b = 1020 and code 8.
    if (b >= 4)
        return {std::uint8_t(std::min(15, 1 + int(std::bit_width(unsigned(b >> 3))))), false};
    // So little change in total counts as noise. The lane row is flat only when there is no step
    // at all, because laneMatchesAt relies on flat meaning one single value.
    if (sumAbs < 16)
        return {0, sumAbs == 0};
    int maxAbs = 0;
    for (int x = 1; x < w; ++x)
        maxAbs = std::max(maxAbs, std::abs(int(l[x]) - int(l[x - 1])));
    // Tells a lone sharp edge from a soft gradient when the mean step is low. In 100 pixels, one
    // step of 20 has b = 0 but gets code 1, while fifty steps of 1 stay at code 0.
    return {std::uint8_t(maxAbs >= 12 ? 1 : 0), false};
}

// Allows a mean difference of 3 luma levels per pixel: a lane 20 pixels wide matches up to a SAD
// of 60.
bool laneMatches(const std::uint8_t* a, const std::uint8_t* b, int from, int width)
{
    return stitch::sadAtMost(a + from, b + from, width, std::uint32_t(3 * width));
}

// laneMatches of lane k between row ra of a and row rb of b. Lane totals further apart
// than the limit rule a match out unread, as they differ by no more than the SAD; two flat
// lane rows within it match, their SAD being the width times their difference.
inline bool laneMatchesAt(const ScrollStitcher::Analysis& a, int ra, const ScrollStitcher::Analysis& b, int rb, int k)
{
    const int width = a.laneWidth(k);
    const std::uint32_t sa = a.sum(ra, k);
    const std::uint32_t sb = b.sum(rb, k);
    if ((sa > sb ? sa - sb : sb - sa) > std::uint32_t(3 * width))
        return false;
    if ((a.flatLanes[std::size_t(ra)] & b.flatLanes[std::size_t(rb)]) >> k & 1)
        return true;
    // The bounds of a serve for both rows, so the two analyses must have the same analysed width.
    return laneMatches(a.lumaRow(ra), b.lumaRow(rb), a.laneBounds[k], width);
}

// The part of a bucket's ascending rows that lies in [from, to).
std::pair<int, int> rowsWithin(const ScrollStitcher::Analysis& a, int key, int from, int to)
{
    const int first = a.bucketStart[key];
    const int last = a.bucketStart[key + 1];
    // An empty bucket, or one wholly inside the range, needs no search.
    if (first == last || (a.rows[std::size_t(first)] >= from && a.rows[std::size_t(last - 1)] < to))
        return {first, last};
    const int* rows = a.rows.data();
    const int* begin = std::lower_bound(rows + first, rows + last, from);
    const int* end = std::lower_bound(begin, rows + last, to);
    return {int(begin - rows), int(end - rows)};
}

// The first `count` of a list in descending order of its key, the smaller shift first on a tie.
void bestOf(std::vector<std::pair<double, int>>& list, std::size_t count, std::vector<int>& into)
{
    const auto end = list.begin() + std::ptrdiff_t(std::min(count, list.size()));
    std::partial_sort(list.begin(), end, list.end(),
        [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
    for (auto it = list.begin(); it != end; ++it)
        into.push_back(it->second);
}

} // namespace

// The band, exclusions and same-row table of one comparison.
struct ScrollStitcher::Comparison {
    // Keeps references only: both analyses must outlive the comparison.
    Comparison(const Analysis& o, const Analysis& n)
        : older(o)
        , newer(n)
    {
    }

    const Analysis& older;
    const Analysis& newer;
    int height = 0;
    std::vector<std::uint8_t> same; // height × lanes; read only for lanes textured in either row
    int top = 0; // leading unchanged rows
    int bottom = 0; // trailing unchanged rows
    int bandStart = 0;
    int bandEnd = 0;
    int maxShift = 0;
    std::array<bool, lanes> excluded{};
    unsigned keptLanes = 0; // bit k for a lane that is not excluded

    bool isSame(int r, int k) const { return same[std::size_t(r) * lanes + k] != 0; }
    bool texturedEither(int rNew, int rOld, int k) const
    {
        return newer.code(rNew, k) != 0 || older.code(rOld, k) != 0;
    }
    // The kept lanes textured in new row r or old row r + d.
    unsigned comparedLanes(int r, int d) const
    {
        return (unsigned(newer.texturedLanes[std::size_t(r)]) | older.texturedLanes[std::size_t(r + d)]) & keptLanes
            & ~(newer.unknown(r) | older.unknown(r + d));
    }
    // Lane k shows the content in new row rNew and old row rOld.
    bool knownBoth(int rNew, int rOld, int k) const
    {
        return ((newer.unknown(rNew) | older.unknown(rOld)) >> k & 1) == 0;
    }
    // New rows r for which both r and r + d lie in the band. With a band of 100 to 500, d = 10
    // gives rows 100 to 490 and d = -10 gives rows 110 to 500.
    int overlapFrom(int d) const { return std::max(bandStart, bandStart - d); }
    int overlapTo(int d) const { return std::min(bandEnd, bandEnd - d); }

    std::vector<int> votes() const;
};

// Votes by shift (index d + maxShift): every textured new lane row in the band against
// the old band rows of like keys. Row differences inside the band reach ±(bandH − 1), so
// a padded tally takes them unchecked; the shifts past ±maxShift and 0 (a row with itself)
// are left out after.
std::vector<int> ScrollStitcher::Comparison::votes() const
{
    // The band must hold at least 17 rows, which findShift checks first; otherwise maxShift would
    // leave no shift to vote for.
    const int bandH = bandEnd - bandStart;
    std::vector<int> tally(std::size_t(2 * bandH - 1), 0);
    for (int k = 0; k < lanes; ++k) {
        if (excluded[k])
            continue;
        for (int m = 0; m <= 63; ++m) {
            for (int code = 1; code <= 15; ++code) {
                const auto [newFrom, newTo] = rowsWithin(newer, bucketKey(k, m, code), bandStart, bandEnd);
                if (newFrom == newTo)
                    continue;
                auto vote = [&](int key) {
                    // The size is taken over the whole old frame, not just the band, so a pattern
                    // repeated in the bars also silences its key.
                    if (older.bucketStart[key + 1] - older.bucketStart[key] > maxBucketRows)
                        return;
                    const auto [oldFrom, oldTo] = rowsWithin(older, key, bandStart, bandEnd);
                    for (int i = newFrom; i < newTo; ++i) {
                        // Offset so that indexing with the old row lands on old - new + bandH - 1.
                        // With a band of 100 rows, new row 130 and old row 150 raise entry 119,
                        // which is shift 20.
                        int* base = tally.data() + (bandH - 1) - newer.rows[std::size_t(i)];
                        for (int j = oldFrom; j < oldTo; ++j)
                            ++base[older.rows[std::size_t(j)]];
                    }
                };
                // Slight changes in brightness or sharpness can push a lane row over a bucket
                // border, so the neighbouring means vote too, and below the neighbouring codes,
                // but not both at once.
                for (int mm = std::max(m - 1, 0); mm <= std::min(m + 1, 63); ++mm)
                    vote(bucketKey(k, mm, code));
                if (code > 1)
                    vote(bucketKey(k, m, code - 1));
                if (code < 15)
                    vote(bucketKey(k, m, code + 1));
            }
        }
    }
    std::vector<int> byShift(tally.begin() + (bandH - 1 - maxShift), tally.begin() + (bandH + maxShift));
    // Rows that stand still would otherwise outvote real movement. Shift 0 is still scored, since
    // addContext always adds it.
    byShift[std::size_t(maxShift)] = 0;
    return byShift;
}

// Counts different lanes, not rows: one textured row across three lanes is enough, while a single
// textured lane never is, however tall. Unknown lane rows have code 0 and don't count.
bool ScrollStitcher::Analysis::textured(int from, int to) const
{
    std::array<bool, lanes> seen{};
    int count = 0;
    for (int r = std::max(from, 0); r < std::min(to, height); ++r) {
        for (int k = 0; k < lanes; ++k) {
            if (!seen[k] && code(r, k) != 0) {
                seen[k] = true;
                if (++count >= 3)
                    return true;
            }
        }
    }
    return false;
}

ScrollStitcher::AnalysisPtr ScrollStitcher::analyse(
    const QImage& frame, int rightMargin, const std::vector<QRect>& unknown)
{
    auto a = std::make_shared<Analysis>();
    const QImage::Format f = frame.format();
    // Formats with 32 bits per pixel are kept as they are, since the luma kernel reads each row as
    // 32-bit pixels; others are converted.
    a->picture = (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied)
        ? frame
        : frame.convertToFormat(QImage::Format_RGB32);
    a->width = a->picture.width();
    a->height = a->picture.height();
    // The right margin is left out of the analysis, but at least 32 columns stay (or the whole
    // width of a narrower frame), so that lanes keep about two pixels. With width 40 and margin
    // 20, 32 columns are analysed.
    const int w = std::max(a->width - std::max(rightMargin, 0), std::min(a->width, 32));
    a->analysedWidth = w;
    // Spreads the rounding over the lanes: widths differ by at most one pixel and the last bound
    // is exactly w.
    for (int k = 0; k <= lanes; ++k)
        a->laneBounds[k] = w * k / lanes;
    const int h = a->height;
    a->luma.reset(new std::uint8_t[std::size_t(w) * h]);
    a->means.resize(std::size_t(h) * lanes);
    a->codes.resize(std::size_t(h) * lanes);
    a->sums.resize(std::size_t(h) * lanes);
    a->texturedLanes.resize(std::size_t(h));
    a->flatLanes.resize(std::size_t(h));
    for (const QRect& place : unknown) {
        const QRect inside = place.intersected(QRect(0, 0, a->width, h));
        if (inside.isEmpty())
            continue;
        a->unknownRects.push_back(inside);
        if (a->unknownLanes.empty())
            a->unknownLanes.assign(std::size_t(h), 0);
        unsigned touched = 0;
        // QRect::right() is the last column inside, hence <= on one side and > on the other. With
        // lanes 20 wide, a place over columns 30 to 45 touches lanes 1 and 2. One lying wholly in
        // the right margin touches none.
        for (int k = 0; k < lanes; ++k)
            touched |= unsigned(a->laneBounds[k] <= inside.right() && a->laneBounds[k + 1] > inside.left()) << k;
        for (int r = inside.top(); r <= inside.bottom(); ++r)
            a->unknownLanes[std::size_t(r)] |= std::uint16_t(touched);
    }
    for (int r = 0; r < h; ++r) {
        std::uint8_t* l = a->luma.get() + std::size_t(r) * w;
        stitch::luma(reinterpret_cast<const std::uint32_t*>(a->picture.constScanLine(r)), l, w);
        unsigned textured = 0;
        unsigned flat = 0;
        for (int k = 0; k < lanes; ++k) {
            const int x0 = a->laneBounds[k];
            const int lw = a->laneBounds[k + 1] - x0;
            const std::uint32_t sum = stitch::byteSum(l + x0, lw);
            const LaneTexture texture = laneTexture(l + x0, lw);
            a->sums[std::size_t(r) * lanes + k] = sum;
            a->means[std::size_t(r) * lanes + k] = std::uint8_t(int(sum) / std::max(lw, 1));
            a->codes[std::size_t(r) * lanes + k] = texture.code;
            textured |= unsigned(texture.code != 0) << k;
            flat |= unsigned(texture.flat) << k;
        }
        // A single hidden pixel spoils the whole lane row. Its code must become 0 before the index
        // is built below, or the covering content would cast votes; its sum and mean stay but
        // describe that cover.
        if (const unsigned hidden = a->unknown(r)) {
            for (unsigned left = hidden; left != 0; left &= left - 1)
                a->codes[std::size_t(r) * lanes + std::countr_zero(left)] = 0;
            textured &= ~hidden;
            flat &= ~hidden;
        }
        a->texturedLanes[std::size_t(r)] = std::uint16_t(textured);
        a->flatLanes[std::size_t(r)] = std::uint16_t(flat);
    }
    // Counting sort of the textured lane rows by key. Counts go one place up so that the running
    // sum turns them into starts: counts 2, 0, 3 become starts 0, 2, 2 and end 5.
    a->bucketStart.assign(bucketCount + 1, 0);
    for (int r = 0; r < h; ++r) {
        for (int k = 0; k < lanes; ++k) {
            if (const int c = a->code(r, k))
                ++a->bucketStart[bucketKey(k, a->mean(r, k) >> 2, c) + 1];
        }
    }
    for (int i = 0; i < bucketCount; ++i)
        a->bucketStart[i + 1] += a->bucketStart[i];
    a->rows.resize(std::size_t(a->bucketStart[bucketCount]));
    // A copy of the starts serves as write positions, because bucketStart itself must stay intact.
    // Going through the rows in order keeps every bucket ascending, as rowsWithin needs.
    std::vector<int> fill(a->bucketStart.begin(), a->bucketStart.end() - 1);
    for (int r = 0; r < h; ++r) {
        for (int k = 0; k < lanes; ++k) {
            if (const int c = a->code(r, k))
                a->rows[std::size_t(fill[bucketKey(k, a->mean(r, k) >> 2, c)]++)] = r;
        }
    }
    return a;
}

// Both analyses must have the same size. The result is one of three: unchanged, found with a shift
// other than 0, or neither, when no place could be told.
ScrollStitcher::Match ScrollStitcher::findShift(const Analysis& older, const Analysis& newer, Hint hint) const
{
    const int H = newer.height;
    Comparison c(older, newer);
    c.height = H;
    c.same.assign(std::size_t(H) * lanes, 0);
    std::vector<bool> rowSame(std::size_t(H), false);
    std::vector<bool> rowUnknown(std::size_t(H), false);
    int sameRows = 0;
    for (int r = 0; r < H; ++r) {
        // Lanes textured in neither row serve only to tell whether the whole row is the
        // same: they are compared while it still may be, and left unset otherwise. An
        // unknown lane counts as the same.
        const unsigned hidden = older.unknown(r) | newer.unknown(r);
        const unsigned textured
            = (unsigned(older.texturedLanes[std::size_t(r)]) | newer.texturedLanes[std::size_t(r)]) & ~hidden;
        std::uint8_t* same = c.same.data() + std::size_t(r) * lanes;
        bool all = true;
        for (unsigned left = hidden; left != 0; left &= left - 1)
            same[std::countr_zero(left)] = 1;
        for (unsigned left = textured; left != 0; left &= left - 1) {
            const int k = std::countr_zero(left);
            same[k] = laneMatchesAt(older, r, newer, r, k);
            all = all && same[k];
        }
        for (unsigned left = ~(textured | hidden) & 0xffffu; all && left != 0; left &= left - 1) {
            const int k = std::countr_zero(left);
            same[k] = laneMatchesAt(older, r, newer, r, k);
            all = same[k] != 0;
        }
        rowSame[std::size_t(r)] = all;
        // True when no lane of the row is known in both frames. Such a row counts as the same, so
        // it can lengthen a still band without proving anything; measured() deals with that.
        rowUnknown[std::size_t(r)] = hidden == 0xffffu;
        sameRows += all;
    }
    Match result;
    // Allows one differing row per full hundred: at 600 rows, 594 are enough, while below 100 rows
    // all must be the same. This returns before any bands are measured.
    if (sameRows >= H - H / 100) {
        result.unchanged = true;
        return result;
    }

    while (c.top < H && rowSame[std::size_t(c.top)])
        ++c.top;
    // Stops at the rows already counted from the top, so the two bands never overlap.
    while (c.bottom < H - c.top && rowSame[std::size_t(H - 1 - c.bottom)])
        ++c.bottom;
    // Rows known in no lane within a static band leave its height open between the
    // rows seen the same from the frame's edge on and the band's end: the bar as
    // measured so far is kept when it lies in there, else the nearer end. The rows
    // left open belong to the band searched, where they count for nothing. Rows
    // unknown right at the edge (a strip of ours over the region's border) open
    // nothing when rows seen the same follow them: they are part of the bar.
    const auto measured = [&](int run, bool fromTop, int fixed) {
        const auto unknownAt = [&](int i) { return bool(rowUnknown[std::size_t(fromTop ? i : H - 1 - i)]); };
        int edge = 0;
        while (edge < run && unknownAt(edge))
            ++edge;
        int seen = edge;
        while (seen < run && !unknownAt(seen))
            ++seen;
        if (seen == edge)
            seen = 0;
        return seen == run ? run : std::clamp(m_barsMeasured ? fixed : seen, seen, run);
    };
    c.top = measured(c.top, true, m_fixedTop);
    c.bottom = measured(c.bottom, false, m_fixedBottom);
    // Rows that look still over nearly all the frame (much of it hidden, or
    // hardly anything scrolled) tell nothing of the bars: they stay as learned.
    if (H - c.top - c.bottom < H / 4) {
        c.bandStart = 0;
        c.bandEnd = H;
    } else {
        c.bandStart = c.top;
        c.bandEnd = H - c.bottom;
        result.staticTop = c.top;
        result.staticBottom = c.bottom;
        result.barsSeen = true;
    }
    result.bandsMeasured = true;
    const int bandH = c.bandEnd - c.bandStart;

    std::array<int, lanes> kind{}; // 0 neither, 1 low texture, 2 static
    for (int k = 0; k < lanes; ++k) {
        int t = 0;
        int s = 0;
        for (int r = c.bandStart; r < c.bandEnd; ++r) {
            if (newer.code(r, k) != 0) {
                ++t;
                s += c.isSame(r, k);
            }
        }
        // Fewer than 16 textured rows are too few to judge a lane. Otherwise, at least nine in ten
        // of them standing still makes it static, like a fixed side panel.
        kind[k] = t < 16 ? 1 : (10 * s >= 9 * t ? 2 : 0);
    }
    // Static lanes are excluded only when reached from the left or right edge across static or
    // low-texture lanes. One between scrolling lanes may be still by chance and keeps its say, and
    // low-texture lanes are passed over but not excluded.
    for (int k = 0; k < lanes && kind[k] != 0; ++k)
        c.excluded[k] = kind[k] == 2;
    for (int k = lanes - 1; k >= 0 && kind[k] != 0; --k)
        c.excluded[k] = c.excluded[k] || kind[k] == 2;
    // With more than half the lanes gone, too little would be left to find a shift.
    if (std::count(c.excluded.begin(), c.excluded.end(), true) > 8)
        c.excluded.fill(false);
    result.excluded = c.excluded;
    for (int k = 0; k < lanes; ++k)
        c.keptLanes |= unsigned(!c.excluded[k]) << k;

    if (bandH < 17)
        return looksUnchanged(c, result);

    // Leaves an overlap of at least 16 rows at the largest shift.
    c.maxShift = bandH - 16;
    const int maxShift = c.maxShift;
    const std::vector<int> votes = c.votes();

    std::vector<std::pair<double, int>> byVotes;
    std::vector<std::pair<double, int>> byRate;
    for (int d = -maxShift; d <= maxShift; ++d) {
        const int v = votes[std::size_t(d + maxShift)];
        if (v == 0)
            continue;
        byVotes.emplace_back(v, d);
        const int overlap = bandH - std::abs(d);
        // Ranks by votes per overlapping row as well, since a large shift has fewer rows to vote
        // with. An overlap under a fifth of the band is kept out, as a few chance votes would give
        // it a high rate.
        if (5 * overlap >= bandH)
            byRate.emplace_back(double(v) / overlap, d);
    }
    auto addContext = [&](std::vector<int>& into) {
        // Shift 0, the last shift and the hint are tried even without votes, as long as they fit
        // the band. The list ends up ascending and without duplicates, which fixes how ties are
        // settled later.
        into.push_back(0);
        if (m_lastShift != 0 && std::abs(m_lastShift) <= maxShift)
            into.push_back(m_lastShift);
        if (hint.valid && std::abs(hint.shift) <= maxShift)
            into.push_back(hint.shift);
        std::sort(into.begin(), into.end());
        into.erase(std::unique(into.begin(), into.end()), into.end());
    };
    std::vector<int> shifts;
    bestOf(byVotes, 8, shifts);
    bestOf(byRate, 8, shifts);
    addContext(shifts);

    // Exact scoring over the overlap of every candidate, the most voted first. Once one is
    // accepted, the figures of a candidate serve only if it can still be accepted and come
    // within 0.015 of the best accepted score: one that cannot is left unfinished.
    const double minScore = m_lostCount >= 2 ? 0.5 : 0.6;
    const int minMatches = m_lostCount >= 2 ? 16 : 24;
    std::vector<std::size_t> order(shifts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return votes[std::size_t(shifts[a] + maxShift)] > votes[std::size_t(shifts[b] + maxShift)];
    });
    std::vector<Candidate> scored(shifts.size());
    std::vector<bool> finished(shifts.size(), false);
    bool anyAccepted = false;
    double bestAccepted = 0;
    for (std::size_t index : order) {
        const int d = shifts[index];
        // The number of lane rows to compare is needed beforehand, to bound what an unfinished
        // score can still reach.
        int total = 0;
        for (int r = c.overlapFrom(d); r < c.overlapTo(d); ++r)
            total += std::popcount(c.comparedLanes(r, d));
        if (total == 0)
            continue;
        auto hopeless = [&](int matches, int compared) {
            // Assumes that everything still to compare matches. With 40 matches in 160 of 400 lane
            // rows, at most 280 are reachable, or 0.7, which is hopeless against an accepted 0.9.
            const int reachable = matches + (total - compared);
            const double score = double(reachable) / total;
            return reachable < minMatches || score < minScore || score < bestAccepted - 0.015;
        };
        int compared = 0;
        int matches = 0;
        int textureRows = 0;
        int goodRows = 0;
        bool dropped = false;
        for (int r = c.overlapFrom(d); r < c.overlapTo(d); ++r) {
            const unsigned compare = c.comparedLanes(r, d);
            if (compare == 0)
                continue;
            const int n = std::popcount(compare);
            int m = 0;
            for (unsigned left = compare; left != 0; left &= left - 1) {
                const int k = std::countr_zero(left);
                // Shift 0 was already compared when the same-row table was filled.
                m += d == 0 ? c.isSame(r, k) : laneMatchesAt(newer, r, older, r + d, k);
            }
            compared += n;
            matches += m;
            ++textureRows;
            // A row is good when at least three quarters of its compared lanes match.
            goodRows += 4 * m >= 3 * n;
            // Nothing is dropped before a first acceptance, so the fallbacks below, which run only
            // when none was accepted, see full figures for every candidate with something to
            // compare.
            if (anyAccepted && textureRows % 16 == 0 && hopeless(matches, compared)) {
                dropped = true;
                break;
            }
        }
        if (dropped)
            continue;
        const Candidate cand{d, double(matches) / compared, matches, double(goodRows) / textureRows, goodRows};
        scored[index] = cand;
        finished[index] = true;
        if (cand.score >= minScore && cand.matches >= minMatches) {
            bestAccepted = anyAccepted ? std::max(bestAccepted, cand.score) : cand.score;
            anyAccepted = true;
        }
    }
    std::vector<Candidate> recorded;
    std::vector<Candidate> accepted;
    for (std::size_t i = 0; i < shifts.size(); ++i) {
        if (!finished[i])
            continue;
        recorded.push_back(scored[i]);
        if (scored[i].score >= minScore && scored[i].matches >= minMatches)
            accepted.push_back(scored[i]);
    }

    // Shifts within 2 rows of the given one are the same alignment slightly off, not rivals. Gives
    // 0 when no other shift was recorded.
    auto rivalOf = [](const std::vector<Candidate>& list, int shift, double Candidate::*field) {
        double best = 0;
        for (const Candidate& r : list) {
            if (std::abs(r.shift - shift) >= 3)
                best = std::max(best, r.*field);
        }
        return best;
    };
    // The list must not be empty; the first entry wins a tie.
    auto highest = [](const std::vector<Candidate>& list) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (list[i].score > list[best].score)
                best = i;
        }
        return list[best];
    };

    if (accepted.empty() && !recorded.empty()) {
        const Candidate best = highest(recorded);
        // The candidate with the largest share of good rows. It finds scrolling where part of the
        // frame changed by itself: the overall score is low, but some rows match almost entirely.
        const Candidate* byGood = nullptr;
        for (const Candidate& r : recorded) {
            if (r.shift == 0 || r.matches < 160 || r.goodRows < 32)
                continue;
            if (!byGood || r.goodFraction > byGood->goodFraction
                || (r.goodFraction == byGood->goodFraction && r.score > byGood->score))
                byGood = &r;
        }
        // A low score is enough when it rests on many lane rows and stands out: 0.4 passes if no
        // shift further than 2 rows away has more than 0.2.
        if (best.shift != 0 && best.score >= 0.35 && best.matches >= 160
            && best.score >= 2 * rivalOf(recorded, best.shift, &Candidate::score)) {
            accepted.push_back(best);
        } else if (byGood && byGood->score >= 0.22 && byGood->goodFraction >= 0.35
            && byGood->score >= 2.5 * rivalOf(recorded, byGood->shift, &Candidate::score)
            && byGood->goodFraction >= 2.5 * rivalOf(recorded, byGood->shift, &Candidate::goodFraction)) {
            accepted.push_back(*byGood);
        } else {
            // Fine search with a distance that tolerates a row of blur or resampling.
            std::vector<Candidate> sorted = recorded;
            std::stable_sort(
                sorted.begin(), sorted.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
            // Retries the 6 best by score, the 2 best by good rows and the context shifts, instead
            // of every shift, as this distance is computed pixel by pixel.
            std::vector<int> fineShifts;
            for (std::size_t i = 0; i < sorted.size() && i < 6; ++i)
                fineShifts.push_back(sorted[i].shift);
            std::stable_sort(sorted.begin(), sorted.end(),
                [](const Candidate& a, const Candidate& b) { return a.goodFraction > b.goodFraction; });
            for (std::size_t i = 0; i < sorted.size() && i < 2; ++i)
                fineShifts.push_back(sorted[i].shift);
            addContext(fineShifts);

            std::vector<Candidate> fine;
            for (int d : fineShifts) {
                int compared = 0;
                int matches = 0;
                for (int r = c.overlapFrom(d); r < c.overlapTo(d); ++r) {
                    const std::uint8_t* n0 = newer.lumaRow(std::max(r - 1, 0));
                    const std::uint8_t* n1 = newer.lumaRow(r);
                    const std::uint8_t* n2 = newer.lumaRow(std::min(r + 1, H - 1));
                    const int o = r + d;
                    const std::uint8_t* o0 = older.lumaRow(std::max(o - 1, 0));
                    const std::uint8_t* o1 = older.lumaRow(o);
                    const std::uint8_t* o2 = older.lumaRow(std::min(o + 1, H - 1));
                    // The distance reads three rows of each frame, so a lane hidden in any of the
                    // six is left out.
                    const unsigned hidden = newer.unknown(std::max(r - 1, 0)) | newer.unknown(r)
                        | newer.unknown(std::min(r + 1, H - 1)) | older.unknown(std::max(o - 1, 0)) | older.unknown(o)
                        | older.unknown(std::min(o + 1, H - 1));
                    for (int k = 0; k < lanes; ++k) {
                        if (c.excluded[k] || !c.texturedEither(r, o, k) || (hidden >> k & 1))
                            continue;
                        ++compared;
                        int distance = 0;
                        for (int x = newer.laneBounds[k]; x < newer.laneBounds[k + 1]; ++x) {
                            const int nv = n1[x];
                            // A pixel costs nothing when it lies within the range of the three
                            // rows around its counterpart. A new value of 120 against old rows
                            // 100, 110 and 130 has distance 0, though the middle row alone is 10
                            // off. The cheaper of the two directions counts.
                            const int oLo = std::min({o0[x], o1[x], o2[x]});
                            const int oHi = std::max({o0[x], o1[x], o2[x]});
                            const int dNew = nv < oLo ? oLo - nv : (nv > oHi ? nv - oHi : 0);
                            const int ov = o1[x];
                            const int nLo = std::min({n0[x], n1[x], n2[x]});
                            const int nHi = std::max({n0[x], n1[x], n2[x]});
                            const int dOld = ov < nLo ? nLo - ov : (ov > nHi ? ov - nHi : 0);
                            distance += std::min(dNew, dOld);
                        }
                        matches += distance <= 3 * newer.laneWidth(k);
                    }
                }
                if (compared > 0)
                    fine.push_back(Candidate{d, double(matches) / compared, matches, 0, 0});
            }
            if (!fine.empty()) {
                const Candidate best = highest(fine);
                const double rival = rivalOf(fine, best.shift, &Candidate::score);
                double score0 = 0;
                for (const Candidate& f : fine) {
                    if (f.shift == 0)
                        score0 = f.score;
                }
                // If shift 0 is best but falls short of these limits, nothing is accepted and
                // looksUnchanged decides.
                if (best.shift == 0) {
                    if (best.score >= 0.72 && best.matches >= 36) {
                        result.unchanged = true;
                        return result;
                    }
                } else if (best.score >= 0.88 && best.matches >= 64) {
                    // Several shifts can score equally well on repeating content; all that come
                    // close are passed on, so the choice of the winner below can weigh them
                    // against the expected shift.
                    for (const Candidate& f : fine) {
                        if (f.score >= best.score - 0.015 && f.matches >= 36) {
                            Candidate a = f;
                            if (a.shift != 0)
                                a.shift = refineShift(c, a.shift);
                            accepted.push_back(a);
                        }
                    }
                } else if (best.score >= 0.72 && best.matches >= 36 && best.score >= 1.5 * rival
                    && (std::abs(best.shift) > 2 || score0 < best.score - 0.015
                        || shiftCost(c, best.shift) < shiftCost(c, 0))) {
                    Candidate a = best;
                    // The tolerant distance can't tell neighbouring shifts apart, so the exact row
                    // is settled by pixel cost. This may yield 0, which then counts as unchanged.
                    a.shift = refineShift(c, best.shift);
                    accepted.push_back(a);
                }
            }
        }
    }

    if (accepted.empty())
        return looksUnchanged(c, result);

    double top = 0;
    for (const Candidate& a : accepted)
        top = std::max(top, a.score);
    // Settles near ties on repeating content. In a list with items 40 rows tall, shifts of 80, 120
    // and 160 may score alike; a hint of 118 picks 120. Without a hint or last shift, the most
    // matches win.
    const int reference = (hint.valid && hint.shift != 0) ? hint.shift : m_lastShift;
    const Candidate* winner = nullptr;
    for (const Candidate& a : accepted) {
        if (a.score < top - 0.015)
            continue;
        if (!winner) {
            winner = &a;
            continue;
        }
        if (reference != 0) {
            const int da = std::abs(a.shift - reference);
            const int dw = std::abs(winner->shift - reference);
            if (da < dw || (da == dw && a.matches > winner->matches))
                winner = &a;
        } else if (a.matches > winner->matches) {
            winner = &a;
        }
    }
    if (winner->shift == 0) {
        result.unchanged = true;
        return result;
    }
    result.found = true;
    result.shift = winner->shift;
    result.score = winner->score;
    result.votes = winner->matches;
    return result;
}

// Judges shift 0 alone, with limits that depend on how much is known about the bars. Every test
// needs a minimum of textured evidence, so a blank view isn't called unchanged here.
ScrollStitcher::Match ScrollStitcher::looksUnchanged(const Comparison& c, Match result) const
{
    const Analysis& older = c.older;
    const Analysis& newer = c.newer;
    const int H = c.height;

    struct Tally {
        int compared = 0;
        int same = 0;
        int rows = 0;
        int goodRows = 0;
    };
    auto tally = [&](int from, int to, auto considered) {
        Tally t;
        for (int r = std::max(from, 0); r < std::min(to, H); ++r) {
            int n = 0;
            int s = 0;
            for (int k = 0; k < lanes; ++k) {
                // Unknown lanes are marked the same in the table, so they must be skipped here or
                // a covered region would pass for an unchanged one.
                if (!considered(r, k) || !c.texturedEither(r, r, k) || !c.knownBoth(r, r, k))
                    continue;
                ++n;
                s += c.isSame(r, k);
            }
            if (n > 0) {
                t.compared += n;
                t.same += s;
                ++t.rows;
                t.goodRows += 4 * s >= 3 * n;
            }
        }
        return t;
    };

    // With learned bars, only the rows between them count: bars stand still during scrolling too
    // and would prove nothing.
    if (m_barsMeasured) {
        const Tally t = tally(
            m_fixedTop, H - m_fixedBottom, [&](int, int k) { return m_laneMaskSet ? !m_laneMask[k] : !c.excluded[k]; });
        // The second test allows for content that changes in place. Of 300 lane rows, 70 the same
        // is far from 60 percent, but passes if they form at least 24 good rows.
        result.unchanged = (t.compared > 23 && t.same >= 0.6 * t.compared)
            || (t.same > 63 && t.goodRows > 23 && (t.same >= 0.2 * t.compared || 4 * t.goodRows >= t.rows));
        return result;
    }
    const Tally all = tally(0, H, [&](int, int k) { return !c.excluded[k]; });
    if (all.compared > 23 && all.same >= 0.8 * all.compared) {
        result.unchanged = true;
        return result;
    }
    // Leaves out the still rows at the edges, up to a quarter of the frame each, as they may be
    // bars. Still rows further in count with all lanes, even the excluded ones.
    const Tally middle = tally(std::min(H / 4, c.top), H - std::min(H / 4, c.bottom),
        [&](int r, int k) { return r < c.top || r >= H - c.bottom || !c.excluded[k]; });
    if (middle.same >= 64 && middle.goodRows >= 24
        && (middle.same >= 0.25 * middle.compared || 3 * middle.goodRows >= middle.rows)) {
        result.unchanged = true;
        return result;
    }
    // Last resort: half the frame or more stands still at its edges. That counts only if those
    // rows hold enough known texture, since blank rows look still even while scrolling.
    if (c.top + c.bottom >= H / 2) {
        int texturedLanes = 0;
        int rows = 0;
        for (int r = 0; r < H; ++r) {
            if (r >= c.top && r < H - c.bottom)
                continue;
            int n = 0;
            for (int k = 0; k < lanes; ++k)
                n += (older.code(r, k) != 0 || newer.code(r, k) != 0) && c.knownBoth(r, r, k);
            texturedLanes += n;
            rows += n > 0;
        }
        result.unchanged = texturedLanes > 63 && rows > 23;
    }
    return result;
}

// Mean luma difference per pixel over the compared lanes, so that shifts with different overlaps
// can be weighed against each other.
double ScrollStitcher::shiftCost(const Comparison& c, int d) const
{
    std::uint64_t total = 0;
    std::uint64_t pixels = 0;
    for (int r = c.overlapFrom(d); r < c.overlapTo(d); ++r) {
        for (int k = 0; k < lanes; ++k) {
            if (c.excluded[k] || !c.texturedEither(r, r + d, k) || !c.knownBoth(r, r + d, k))
                continue;
            const int w = c.newer.laneWidth(k);
            const int x0 = c.newer.laneBounds[k];
            total += stitch::sad(c.newer.lumaRow(r) + x0, c.older.lumaRow(r + d) + x0, w);
            pixels += std::uint64_t(w);
        }
    }
    // With nothing to compare, the cost is larger than any real one, which is at most 255.
    return pixels == 0 ? 1e18 : double(total) / double(pixels);
}

// Tries one row to either side by plain pixel cost, within maxShift. The smaller shift wins equal
// costs.
int ScrollStitcher::refineShift(const Comparison& c, int d) const
{
    int best = d;
    double bestCost = INFINITY;
    for (int candidate = d - 1; candidate <= d + 1; ++candidate) {
        if (std::abs(candidate) > c.maxShift)
            continue;
        const double cost = shiftCost(c, candidate);
        if (cost < bestCost) {
            best = candidate;
            bestCost = cost;
        }
    }
    // A shift this small may be a tolerance artefact of the fine search; if standing still costs
    // less, it is taken as no movement.
    if (std::abs(d) <= 2 && bestCost != INFINITY && bestCost > shiftCost(c, 0))
        return 0;
    return best;
}

// Checks a strip of `rows` rows right inside the learned top or bottom bar, in place, without any
// shift.
bool ScrollStitcher::edgeUnchanged(const Analysis& older, const Analysis& newer, int rows, bool atTop) const
{
    const int H = newer.height;
    // The strip may cover at most half of the content: with 600 rows and bars of 60 and 40, up to
    // 250. A larger or empty strip gives false.
    if (rows <= 0 || rows > (H - m_fixedTop - m_fixedBottom) / 2)
        return false;
    const int from = atTop ? m_fixedTop : H - m_fixedBottom - rows;
    for (int r = from; r < from + rows; ++r) {
        for (int k = 0; k < lanes; ++k) {
            // Only lanes textured in the older frame are tested, which leaves out its unknown
            // ones, as their code is 0. A strip with nothing to test therefore gives true.
            if (older.code(r, k) != 0 && (newer.unknown(r) >> k & 1) == 0
                && !laneMatches(older.lumaRow(r), newer.lumaRow(r), newer.laneBounds[k], newer.laneWidth(k)))
                return false;
        }
    }
    return true;
}

} // namespace qx::capture
