// The scroll stitcher on full-HD frames: milliseconds per appended frame against a
// plain copy of the frame (the physical floor), and the peak memory of a 100,000-row strip.
#include "capture/longcapture/scroll_stitcher.h"

#include <benchmark/benchmark.h>

#include <QRect>

#include <sys/resource.h>

#include <cstring>
#include <vector>

using qx::capture::ScrollStitcher;

namespace {

// Draws frames of an endless artificial page and times ScrollStitcher on them. pageRow() computes
// a page row from its number alone, and frameAt() shows a stretch of the page between a fixed
// header and footer, so two frames with different offsets agree exactly where they overlap. Except
// in the strip benchmark, frames are drawn before the timed loop. A plain memcpy of one frame
// serves as the yardstick, and the last benchmark grows a single long strip to see its memory.
constexpr int frameWidth = 1920;
constexpr int frameHeight = 1080;
// Header and footer do not scroll, which leaves 1080 - 60 - 40 = 980 page rows in a frame. A shift
// of 90 keeps 890 of them in common with the frame before, a shift of 300 keeps 680.
constexpr int header = 60;
constexpr int footer = 40;

std::uint32_t hash(std::uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

// One page row of text-like words, made on the fly so a page of any length costs no memory.
void pageRow(int row, std::uint32_t* out)
{
    const int line = row / 20;
    const int inLine = row % 20;
    for (int x = 0; x < frameWidth; ++x)
        out[x] = 0xffffffff;
    if (inLine < 3 || inLine > 15)
        return;
    int x = 10 + int(hash(std::uint32_t(line)) % 30);
    for (int word = 0; x < frameWidth - 20; ++word) {
        // The seed leaves out the row, so a word keeps its place, width (20 to 99) and grey (40 to
        // 159) through all rows of its line.
        const std::uint32_t seed = hash(std::uint32_t(line) * 131 + std::uint32_t(word));
        const int w = 20 + int(seed % 80);
        const std::uint32_t ink = 40 + (seed >> 8) % 120;
        for (int xx = x; xx < std::min(x + w, frameWidth); ++xx) {
            // Inks about one pixel in three, chosen by column and row, so that rows of the same
            // word differ from each other.
            if (hash(std::uint32_t(xx) * 7349 + std::uint32_t(row) * 1299721) % 3 == 0)
                out[xx] = 0xff000000 | (ink << 16) | (ink << 8) | ink;
        }
        x += w + 10 + int((seed >> 24) % 12);
    }
}

QImage frameAt(int offset)
{
    QImage frame(frameWidth, frameHeight, QImage::Format_RGB32);
    for (int y = 0; y < frameHeight; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(frame.scanLine(y));
        if (y < header || y >= frameHeight - footer)
            std::fill(line, line + frameWidth, y < header ? 0xff203060u : 0xff404040u);
        else
            pageRow(offset + y - header, line);
    }
    return frame;
}

// Appends the frames over and over, a fresh strip after the last one.
void appendFrames(benchmark::State& state, const std::vector<QImage>& frames, const std::vector<QRect>& unknown)
{
    ScrollStitcher stitcher(QSize(frameWidth, frameHeight), {}, 0, false);
    std::size_t i = 0;
    int appended = 0;
    for (auto _ : state) {
        // After the last frame the next one would jump back to the top of the page, so the strip
        // starts afresh, with the clock stopped.
        if (i == frames.size()) {
            state.PauseTiming();
            stitcher.reset();
            i = 0;
            state.ResumeTiming();
        }
        appended += stitcher.add(frames[i++], unknown, {}, false).status == ScrollStitcher::Appended;
    }
    state.counters["appended"] = appended;
}

void BM_AppendFullHdFrame(benchmark::State& state)
{
    const int shift = int(state.range(0));
    std::vector<QImage> frames;
    for (int i = 0; i < 16; ++i)
        frames.push_back(frameAt(i * shift));
    appendFrames(state, frames, {});
}
BENCHMARK(BM_AppendFullHdFrame)->Arg(90)->Arg(300)->Unit(benchmark::kMillisecond);

// The same with a panel of the program's own standing over the frames: its
// place is unknown, and the strip keeps what it holds there.
void BM_AppendFullHdFrameUnderAPanel(benchmark::State& state)
{
    const int shift = int(state.range(0));
    const QRect panel(1200, 500, 560, 160);
    std::vector<QImage> frames;
    for (int i = 0; i < 16; ++i) {
        frames.push_back(frameAt(i * shift));
        // QRect's bottom() and right() are the last row and column inside, here 659 and 1759,
        // hence the <= and the + 1. The colour depends on y but not on the frame, so the panel
        // stands still while the page moves.
        for (int y = panel.top(); y <= panel.bottom(); ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(frames.back().scanLine(y));
            std::fill(line + panel.left(), line + panel.right() + 1, 0xff2a3040u + std::uint32_t(y % 7));
        }
    }
    appendFrames(state, frames, {panel});
}
BENCHMARK(BM_AppendFullHdFrameUnderAPanel)->Arg(90)->Arg(300)->Unit(benchmark::kMillisecond);

// The two halves of a step: reducing a frame, and searching the shift between two reduced frames.
void BM_AnalyseFullHdFrame(benchmark::State& state)
{
    const QImage frame = frameAt(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScrollStitcher::analyse(frame, 0));
}
BENCHMARK(BM_AnalyseFullHdFrame)->Unit(benchmark::kMillisecond);

void BM_FindShiftFullHd(benchmark::State& state)
{
    const int shift = int(state.range(0));
    // Both reductions happen before the loop, so only the search is timed.
    const auto older = ScrollStitcher::analyse(frameAt(0), 0);
    const auto newer = ScrollStitcher::analyse(frameAt(shift), 0);
    const ScrollStitcher stitcher(QSize(frameWidth, frameHeight), {}, 0, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(stitcher.findShift(*older, *newer, {}));
}
BENCHMARK(BM_FindShiftFullHd)->Arg(90)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_CopyFullHdFrame(benchmark::State& state)
{
    const QImage frame = frameAt(0);
    std::vector<std::uint8_t> target(frame.sizeInBytes());
    for (auto _ : state) {
        std::memcpy(target.data(), frame.constBits(), target.size());
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_CopyFullHdFrame)->Unit(benchmark::kMillisecond);

// ru_maxrss is in kilobytes on Linux and is a peak that never falls, so a difference of two
// readings shows only growth beyond the earlier peak.
long maxResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_StripOf100000Rows(benchmark::State& state)
{
    for (auto _ : state) {
        const long before = maxResidentKb();
        ScrollStitcher stitcher(QSize(frameWidth, frameHeight), {}, 0, false);
        int offset = 0;
        while (stitcher.height() < 100000) {
            const auto step = stitcher.add(frameAt(offset), {}, false);
            if (step.status == ScrollStitcher::Full || step.status == ScrollStitcher::Lost)
                break;
            // Successive frames share 980 - 480 = 500 page rows.
            offset += 480;
        }
        state.counters["rows"] = stitcher.height();
        state.counters["peak_rss_growth_MiB"] = double(maxResidentKb() - before) / 1024.0;
        // The bare pixels at 4 bytes each, to set beside the measured growth: 100000 rows make
        // about 732 MiB.
        state.counters["strip_MiB"] = double(stitcher.height()) * frameWidth * 4 / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_StripOf100000Rows)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
