/*
 * Turns a picture into palette indices in two passes over its pixels. The first pass counts the
 * opaque pixels in a coarse histogram of 32 levels per channel, which medianCut divides into
 * boxes, averaging each box into one palette colour. The second pass walks the rows from the top,
 * adds the error carried over from earlier pixels, asks NearestColour for an index and spreads the
 * new error onwards. Both passes must use the same opacity test and the same bin numbering, since
 * the palette is built from just the pixels that are later looked up in it.
 */
#include "capture/recording/gif_palette.h"

#include <algorithm>
#include <array>

namespace qx::capture {

namespace {

constexpr int bins = 32 * 32 * 32;

// Packs the top five bits of each channel into a bin number from 0 to 32767, so channels must lie
// in 0..255 or the number leaves the histogram. For example 255, 128, 0 gives 31 << 10 | 16 << 5 |
// 0 = 32256.
int binOf(int r, int g, int b)
{
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

struct Bin {
    std::int64_t count = 0;
    // Sums of the full 8-bit channel values, so a palette colour can be a true average rather than
    // a bin centre.
    std::int64_t r = 0, g = 0, b = 0;
};

struct Box {
    std::vector<int> members; // bin numbers
    std::int64_t count = 0;
    int lo[3]{31, 31, 31};
    int hi[3]{0, 0, 0};

    // Recomputes the count and bounds from members and must run again after members change. The
    // bounds start inverted (31 and 0) so that the first member sets both ends.
    void measure(const std::vector<Bin>& histogram)
    {
        count = 0;
        std::fill(lo, lo + 3, 31);
        std::fill(hi, hi + 3, 0);
        for (int m : members) {
            count += histogram[static_cast<std::size_t>(m)].count;
            const int c[3] = {m >> 10, (m >> 5) & 31, m & 31};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
    }
    // On equal extents the earlier channel wins, so red goes before green and green before blue.
    int longestAxis() const
    {
        int axis = 0;
        for (int k = 1; k < 3; ++k) {
            if (hi[k] - lo[k] > hi[axis] - lo[axis])
                axis = k;
        }
        return axis;
    }
    bool splittable() const { return members.size() > 1; }
};

// Starts with one box of the occupied bins and splits until there are `colours` boxes or none can
// be split. The result may be shorter than asked: a picture with three occupied bins gets three
// entries.
std::vector<std::uint32_t> medianCut(const std::vector<Bin>& histogram, int colours)
{
    std::vector<Box> boxes(1);
    for (int i = 0; i < bins; ++i) {
        if (histogram[static_cast<std::size_t>(i)].count)
            boxes[0].members.push_back(i);
    }
    // With no opaque pixel there is nothing to average, so a single opaque black entry keeps the
    // palette non-empty for the lookup.
    if (boxes[0].members.empty())
        return {0xFF000000u};
    boxes[0].measure(histogram);
    while (static_cast<int>(boxes.size()) < colours) {
        // Split the box that holds the most pixels weighted by its extent.
        auto score = [](const Box& b) {
            const int axis = b.longestAxis();
            // A box with one bin scores -1 and so ends the loop once no other kind is left. The +
            // 1 keeps the factor positive even for a zero extent.
            return b.splittable() ? b.count * (b.hi[axis] - b.lo[axis] + 1) : -1;
        };
        auto it = std::max_element(
            boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) { return score(a) < score(b); });
        if (score(*it) <= 0)
            break;
        Box& box = *it;
        const int axis = box.longestAxis();
        const int shift = axis == 0 ? 10 : axis == 1 ? 5 : 0;
        // Sorting by the chosen channel makes the cut below a split by colour: the lower levels
        // stay in this box and the higher ones move to the new one.
        std::sort(box.members.begin(), box.members.end(),
            [&](int a, int b) { return ((a >> shift) & 31) < ((b >> shift) & 31); });
        std::int64_t half = 0;
        std::size_t cut = 0;
        // Takes bins until they hold at least half of the pixels, but leaves one for the other
        // box. Counts of 60, 20, 20 cut after the first bin; 10, 10, 80 cut after the second,
        // because the last must stay.
        while (cut + 1 < box.members.size() && half * 2 < box.count)
            half += histogram[static_cast<std::size_t>(box.members[cut++])].count;
        cut = std::max<std::size_t>(1, cut);
        Box other;
        other.members.assign(box.members.begin() + static_cast<std::ptrdiff_t>(cut), box.members.end());
        box.members.resize(cut);
        // Both boxes are measured before push_back, which may reallocate the vector and leave
        // `box` dangling.
        box.measure(histogram);
        other.measure(histogram);
        boxes.push_back(std::move(other));
    }
    std::vector<std::uint32_t> palette;
    for (const Box& box : boxes) {
        std::int64_t n = 0, r = 0, g = 0, b = 0;
        for (int m : box.members) {
            const Bin& bin = histogram[static_cast<std::size_t>(m)];
            n += bin.count;
            r += bin.r;
            g += bin.g;
            b += bin.b;
        }
        // n cannot be zero: boxes hold occupied bins and a split leaves at least one on either
        // side.
        palette.push_back(0xFF000000u | static_cast<std::uint32_t>((r / n) << 16 | (g / n) << 8 | (b / n)));
    }
    return palette;
}

// Finds the palette index for a colour and remembers the answer per histogram bin. It holds a
// reference to the palette, which must outlive it and keep its colours, or cached answers go
// stale.
class NearestColour {
public:
    explicit NearestColour(const std::vector<std::uint32_t>& palette, int count)
        : palette_(palette)
        , count_(count)
    {
        // -1 marks a bin that has not been looked up yet, as real indices start at 0.
        cache_.fill(-1);
    }
    int find(int r, int g, int b)
    {
        int& cached = cache_[static_cast<std::size_t>(binOf(r, g, b))];
        if (cached >= 0)
            return cached;
        // Nearest to the bin's centre: one answer per bin keeps dithering fast.
        const int cr = (r & ~7) | 4, cg = (g & ~7) | 4, cb = (b & ~7) | 4;
        int best = 0;
        int bestDistance = 1 << 30;
        for (int i = 0; i < count_; ++i) {
            const std::uint32_t p = palette_[static_cast<std::size_t>(i)];
            const int dr = static_cast<int>((p >> 16) & 0xFF) - cr;
            const int dg = static_cast<int>((p >> 8) & 0xFF) - cg;
            const int db = static_cast<int>(p & 0xFF) - cb;
            // Weighted squared distance in which green counts most and red least. Its maximum, 9 *
            // 255 * 255 = 585225, stays far below the starting value of bestDistance.
            const int d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        return cached = best;
    }

private:
    const std::vector<std::uint32_t>& palette_;
    const int count_;
    std::array<int, bins> cache_;
};

} // namespace

IndexedPicture quantize(const QImage& source, bool transparency)
{
    // This format has straight alpha, so the channels read below are not scaled by it.
    const QImage picture = source.convertToFormat(QImage::Format_ARGB32);
    const int width = picture.width();
    const int height = picture.height();
    // Without transparency the alpha is ignored and each pixel gets a colour.
    auto opaque = [&](QRgb p) { return !transparency || qAlpha(p) >= 128; };

    std::vector<Bin> histogram(bins);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb p = line[x];
            if (!opaque(p))
                continue;
            Bin& bin = histogram[static_cast<std::size_t>(binOf(qRed(p), qGreen(p), qBlue(p)))];
            ++bin.count;
            bin.r += qRed(p);
            bin.g += qGreen(p);
            bin.b += qBlue(p);
        }
    }
    IndexedPicture result;
    // Transparency reserves one entry, so its index is at most 255 and still fits the 8-bit
    // indices.
    result.palette = medianCut(histogram, transparency ? 255 : 256);
    const int colours = static_cast<int>(result.palette.size());
    if (transparency) {
        result.transparentIndex = colours;
        result.palette.push_back(0x00000000u);
    }

    // The count excludes the transparent entry; otherwise its zero channels could be matched as
    // black.
    NearestColour nearest(result.palette, colours);
    result.indices.resize(static_cast<std::size_t>(width) * height);
    // Floyd-Steinberg error diffusion, one row of errors ahead.
    std::vector<int> current(static_cast<std::size_t>(width + 2) * 3, 0);
    // Errors are kept in sixteenths, three channels per slot. Pixel x uses slot x + 1, and the
    // spare slot at either end takes what the first and last pixels push outside, with no bounds
    // checks.
    std::vector<int> next(current.size(), 0);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        std::fill(next.begin(), next.end(), 0);
        for (int x = 0; x < width; ++x) {
            const QRgb p = line[x];
            std::uint8_t& index = result.indices[static_cast<std::size_t>(y) * width + x];
            // A transparent pixel drops the error that reached it and passes none on, so dithering
            // does not carry across transparent areas.
            if (!opaque(p)) {
                index = static_cast<std::uint8_t>(result.transparentIndex);
                continue;
            }
            int* e = &current[static_cast<std::size_t>(x + 1) * 3];
            // Clamping keeps the channels in the range that binOf needs and limits how far error
            // can build up.
            const int want[3] = {std::clamp(qRed(p) + e[0] / 16, 0, 255), std::clamp(qGreen(p) + e[1] / 16, 0, 255),
                std::clamp(qBlue(p) + e[2] / 16, 0, 255)};
            const int chosen = nearest.find(want[0], want[1], want[2]);
            index = static_cast<std::uint8_t>(chosen);
            const std::uint32_t c = result.palette[static_cast<std::size_t>(chosen)];
            const int got[3]
                = {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
            for (int k = 0; k < 3; ++k) {
                // The error is taken against the palette colour itself, so the rounding to a bin
                // centre in the lookup is made up for too. An error of 8 adds 56 to the right, 24
                // below left, 40 below and 8 below right, which is 8 * 16 in total.
                const int err = want[k] - got[k];
                current[static_cast<std::size_t>(x + 2) * 3 + k] += err * 7;
                next[static_cast<std::size_t>(x) * 3 + k] += err * 3;
                next[static_cast<std::size_t>(x + 1) * 3 + k] += err * 5;
                next[static_cast<std::size_t>(x + 2) * 3 + k] += err;
            }
        }
        // The errors gathered for the row below become current; the old row is cleared when the
        // next pass starts.
        current.swap(next);
    }
    return result;
}

} // namespace qx::capture
