// The shifts, scores and votes the stitcher chooses on frames that differ the way real
// captures do: sensor-like noise, a scroll caught between two rows, a repeating pattern,
// a side panel that changes on its own. Every figure is pinned, so a faster search
// must choose exactly what this one chose.
#include "capture/longcapture/scroll_stitcher.h"

#include "tests/capture/longcapture/synthetic_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

using qx::capture::ScrollStitcher;

namespace {

// The frame comes by value and scanLine detaches it, so the caller's picture is untouched. Its
// pixels are read as QRgb, so it has to be in a 32-bit format.
template <typename Change> QImage changed(QImage frame, Change change)
{
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            line[x] = change(x, y, line[x]);
    }
    return frame;
}

// Every pixel brighter or darker by up to `amplitude`, the same on all channels.
QImage noisy(const QImage& frame, int amplitude, std::uint32_t seed)
{
    // The noise is computed from seed and position, so it is the same in every run, which the
    // pinned figures need. For amplitude 2 the hash is taken modulo 5 and lowered by 2, so n runs
    // from -2 to 2.
    return changed(frame, [&](int x, int y, QRgb p) {
        const int n
            = int(pixelHash(seed + std::uint32_t(y) * 4099 + std::uint32_t(x)) % std::uint32_t(2 * amplitude + 1))
            - amplitude;
        const auto c = [n](int v) { return std::clamp(v + n, 0, 255); };
        return qRgb(c(qRed(p)), c(qGreen(p)), c(qBlue(p)));
    });
}

// The view half a row further than `offset`: each row the mean of two page rows.
QImage betweenRows(const SyntheticPage& page, int offset)
{
    const QImage next = page.frame(offset + 1);
    return changed(page.frame(offset), [&](int x, int y, QRgb p) {
        const QRgb q = next.pixel(x, y);
        // Whole-number division rounds down, so 11 and 14 give 12. Rows that are the same in both
        // frames come out unaltered.
        return qRgb((qRed(p) + qRed(q)) / 2, (qGreen(p) + qGreen(q)) / 2, (qBlue(p) + qBlue(q)) / 2);
    });
}

// The page as slanted stripes that repeat every 24 rows: shifts 24 apart look alike.
QImage striped(const QImage& frame, int offset)
{
    return changed(frame, [&](int x, int y, QRgb p) {
        if (y < SyntheticPage::header || y >= SyntheticPage::viewHeight - SyntheticPage::footer)
            return p;
        // Each row moves the pattern by 5 pixels, and 24 rows make 120, exactly one stripe period,
        // so the repeat has no seam. 36 of each 120 pixels are dark.
        return (x + 5 * ((y + offset) % 24)) % 120 < 36 ? qRgb(10, 10, 10) : qRgb(250, 250, 250);
    });
}

// A panel over the left eighth of the view whose dots change with every frame.
QImage withTicker(const QImage& frame, std::uint32_t seed)
{
    return changed(frame, [&](int x, int y, QRgb p) {
        if (x >= frame.width() / 8)
            return p;
        // The position in the view goes into the hash, not the page offset, so the panel doesn't
        // scroll along with the page and only the seed changes its dots.
        return pixelHash(seed + std::uint32_t(x) * 7 + std::uint32_t(y) * 131) % 3 == 0 ? qRgb(20, 20, 20)
                                                                                        : qRgb(230, 230, 230);
    });
}

// What findShift must return. Where `found` is false, the cases pin shift, votes and score at 0.
struct Expected {
    bool unchanged;
    bool found;
    int shift;
    int votes;
    double score;
};

// The frames are functions of the page, so the table holds no pictures. A positive shift means the
// newer frame lies further down: 300 to 345 is 45, 700 to 630 is -70.
struct PairCase {
    const char* name;
    std::function<QImage(const SyntheticPage&)> older;
    std::function<QImage(const SyntheticPage&)> newer;
    ScrollStitcher::Hint hint;
    Expected expected;
};

TEST(ShiftSearch, ChoosesThePinnedShiftOnFramesThatDiffer)
{
    const SyntheticPage page(2400);
    // No frame is ever added to this stitcher, so findShift has no earlier steps to lean on and
    // the cases do not depend on each other.
    const ScrollStitcher stitcher(QSize(SyntheticPage::width, SyntheticPage::viewHeight), {}, 0, false);
    const auto frame = [](int offset) { return [offset](const SyntheticPage& p) { return p.frame(offset); }; };
    // Half rows can't be met exactly: 500 to 552.5 is pinned at 53, and 100.5 to 210 at 109. The
    // stripes move by 30, but shifts of 6, 30 and 54 look the same; without a hint 6 is chosen, a
    // hint of 28 picks 30 and one of 50 picks 54. Noise of 4 without a move counts as unchanged,
    // while noise of 5 over a move of 90 is neither found nor unchanged.
    const PairCase cases[] = {
        {"clean scroll down", frame(300), frame(345), {}, {false, true, 45, 1478, 1}},
        {"clean scroll up", frame(700), frame(630), {}, {false, true, -70, 1204, 1}},
        {"light noise", [](const SyntheticPage& p) { return noisy(p.frame(100), 2, 1); },
            [](const SyntheticPage& p) { return noisy(p.frame(160), 2, 2); }, {}, {false, true, 60, 1634, 1}},
        {"heavy noise", [](const SyntheticPage& p) { return noisy(p.frame(100), 5, 3); },
            [](const SyntheticPage& p) { return noisy(p.frame(190), 5, 4); }, {}, {false, false, 0, 0, 0}},
        {"noise, two rows", [](const SyntheticPage& p) { return noisy(p.frame(100), 3, 3); },
            [](const SyntheticPage& p) { return noisy(p.frame(102), 3, 4); }, {},
            {false, true, 2, 3255, 0.87101953438587099}},
        {"noise without a move", [](const SyntheticPage& p) { return noisy(p.frame(800), 4, 5); },
            [](const SyntheticPage& p) { return noisy(p.frame(800), 4, 6); }, {}, {true, false, 0, 0, 0}},
        {"half a row", frame(500), [](const SyntheticPage& p) { return betweenRows(p, 552); }, {},
            {false, true, 53, 290, 0.26926648096564532}},
        {"half a row, hinted", frame(500), [](const SyntheticPage& p) { return betweenRows(p, 540); }, {41, true},
            {false, true, 41, 297, 0.24244897959183673}},
        {"from half a row", [](const SyntheticPage& p) { return betweenRows(p, 100); }, frame(210), {},
            {false, true, 109, 241, 0.45046728971962618}},
        {"a whole row after half a row", [](const SyntheticPage& p) { return betweenRows(p, 100); }, frame(101), {},
            {true, false, 0, 0, 0}},
        {"stripes, no hint", [](const SyntheticPage& p) { return striped(p.frame(200), 200); },
            [](const SyntheticPage& p) { return striped(p.frame(230), 230); }, {}, {false, true, 6, 858, 1}},
        {"stripes, hint near", [](const SyntheticPage& p) { return striped(p.frame(200), 200); },
            [](const SyntheticPage& p) { return striped(p.frame(230), 230); }, {28, true}, {false, true, 30, 746, 1}},
        {"stripes, hint far", [](const SyntheticPage& p) { return striped(p.frame(200), 200); },
            [](const SyntheticPage& p) { return striped(p.frame(230), 230); }, {50, true}, {false, true, 54, 634, 1}},
        {"side ticker", [](const SyntheticPage& p) { return withTicker(p.frame(1000), 1); },
            [](const SyntheticPage& p) { return withTicker(p.frame(1077), 2); }, {},
            {false, true, 77, 914, 0.51961341671404204}},
        {"ticker and noise", [](const SyntheticPage& p) { return withTicker(noisy(p.frame(1500), 4, 7), 3); },
            [](const SyntheticPage& p) { return withTicker(noisy(p.frame(1440), 4, 8), 4); }, {},
            {false, true, -60, 1730, 0.60194850382741827}},
    };
    for (const PairCase& c : cases) {
        const auto older = ScrollStitcher::analyse(c.older(page), 0);
        const auto newer = ScrollStitcher::analyse(c.newer(page), 0);
        const ScrollStitcher::Match m = stitcher.findShift(*older, *newer, c.hint);
        EXPECT_EQ(m.unchanged, c.expected.unchanged) << c.name;
        EXPECT_EQ(m.found, c.expected.found) << c.name;
        EXPECT_EQ(m.shift, c.expected.shift) << c.name;
        EXPECT_EQ(m.votes, c.expected.votes) << c.name;
        // Allows four units in the last place, so a search that sums in another order passes only
        // if its rounding stays that close.
        EXPECT_DOUBLE_EQ(m.score, c.expected.score) << c.name;
    }
}

struct StepCase {
    std::function<QImage(const SyntheticPage&)> frame;
    ScrollStitcher::Hint hint;
    int status;
    int shift;
    int votes;
};

// Through whole steps the last shift, the lost count and the learnt bars steer the search.
TEST(ShiftSearch, StepsThroughChangedFramesWithThePinnedShifts)
{
    const SyntheticPage page(2400);
    ScrollStitcher stitcher(QSize(SyntheticPage::width, SyntheticPage::viewHeight), {}, 0, false);
    const auto frame = [](int offset) { return [offset](const SyntheticPage& p) { return p.frame(offset); }; };
    // The offset is the seed as well, so the same page row gets other noise when it is seen from
    // another offset.
    const auto noise = [](int offset, int amplitude) {
        return [=](const SyntheticPage& p) { return noisy(p.frame(offset), amplitude, std::uint32_t(offset)); };
    };
    const auto half = [](int offset) { return [offset](const SyntheticPage& p) { return betweenRows(p, offset); }; };
    const auto ticker = [](int offset) {
        return [offset](const SyntheticPage& p) { return withTicker(p.frame(offset), std::uint32_t(offset)); };
    };
    using S = ScrollStitcher;
    // Order matters, since each frame is judged by what the earlier ones left behind. The first
    // has nothing to match and so no votes. The frame at 95.5 rows is pinned 55 past 40 and the
    // one at 150 a further 54 on, each half a row short.
    const StepCase steps[] = {
        {frame(0), {}, S::Appended, 0, 0},
        {noise(40, 2), {}, S::Appended, 40, 1691},
        {half(95), {}, S::Appended, 55, 459},
        {frame(150), {}, S::Appended, 54, 277},
        {ticker(190), {}, S::Appended, 40, 1059},
        {ticker(230), {}, S::Appended, 40, 1214},
        {noise(230, 4), {}, S::Unchanged, 0, 0},
        {frame(900), {}, S::Unchanged, 0, 0},
        {frame(1300), {}, S::Lost, 0, 0},
        {noise(300, 4), {}, S::Unchanged, 0, 0},
        {noise(360, 3), {60, true}, S::Appended, 60, 2059},
        {half(300), {}, S::Behind, -60, 240},
        {frame(240), {-60, true}, S::Behind, -60, 1584},
        {noise(420, 3), {}, S::Unchanged, 0, 0},
    };
    int i = 0;
    for (const StepCase& c : steps) {
        const ScrollStitcher::Step step = stitcher.add(c.frame(page), c.hint, false);
        EXPECT_EQ(step.status, c.status) << "step " << i;
        EXPECT_EQ(step.shift, c.shift) << "step " << i;
        EXPECT_EQ(step.votes, c.votes) << "step " << i;
        ++i;
    }
}

} // namespace
