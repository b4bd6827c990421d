/*
 * Turns a picture of a formula into the fixed-size RGB image the encoder reads. preparePicture
 * flattens transparency, makes a grey copy of the pixels and takes the median of its border as the
 * background level; a dark background gets both copies inverted. The grey copy then only locates
 * the ink, while the colour copy supplies the pixels that are cut out, framed and passed to
 * resize. That runs one cubic pass per axis with weights from cubicWeights, in 22-bit fixed point.
 * No state is kept between calls.
 */
#include "capture/formula/picture_preparation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qx::capture::formula {

namespace {

constexpr int fixedOne = 1 << 22;
constexpr std::int64_t fixedHalf = 1 << 21;
constexpr int inkDifference = 40;

std::uint8_t fixedToByte(std::int64_t sum)
{
    if (sum < 0)
        return 0;
    // The kernel has negative lobes, so a sum can leave the byte range on both sides. 2^30 is 256
    // in this scale, and without the clamps the cast would wrap.
    if (sum >= (std::int64_t{1} << 30))
        return 255;
    return static_cast<std::uint8_t>(sum >> 22);
}

// Keys' cubic convolution kernel with a = -0.5.
double keysKernel(double u)
{
    // u is a distance and must not be negative. The two pieces meet at u = 1, where both give 0,
    // and the kernel is 1 at u = 0.
    if (u < 1.0)
        return (1.5 * u - 2.5) * u * u + 1.0;
    if (u < 2.0)
        return -0.5 * (((u - 5.0) * u + 8.0) * u - 4.0);
    return 0.0;
}

QImage flattenedRgb(const QImage& picture)
{
    if (!picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_RGB888);
    // Painting blends half-transparent pixels with white; a plain conversion would drop the alpha
    // and leave whatever colour lies under transparent pixels.
    QImage rgb(picture.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    QPainter painter(&rgb);
    painter.drawImage(0, 0, picture);
    return rgb;
}

std::vector<std::uint8_t> greyPlane(const QImage& rgb)
{
    const int width = rgb.width();
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * rgb.height());
    for (int y = 0; y < rgb.height(); ++y) {
        const std::uint8_t* line = rgb.constScanLine(y);
        std::uint8_t* out = grey.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = line + 3 * x;
            // The weights add up to 65536, so white stays 255, and 32768 makes the shift round to
            // the nearest.
            out[x] = static_cast<std::uint8_t>((19595u * p[0] + 38470u * p[1] + 7471u * p[2] + 32768u) >> 16);
        }
    }
    return grey;
}

// Both copies change together, so the ink found in grey still matches the pixels cut from rgb.
void invert(QImage& rgb, std::vector<std::uint8_t>& grey)
{
    for (int y = 0; y < rgb.height(); ++y) {
        std::uint8_t* line = rgb.scanLine(y);
        for (int i = 0; i < rgb.width() * 3; ++i)
            line[i] = static_cast<std::uint8_t>(255 - line[i]);
    }
    for (std::uint8_t& v : grey)
        v = static_cast<std::uint8_t>(255 - v);
}

} // namespace

QImage preparePicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QImage rgb = flattenedRgb(picture);
    std::vector<std::uint8_t> grey = greyPlane(rgb);
    const int width = rgb.width();
    const int height = rgb.height();

    double level = borderMedian(grey.data(), width, height);
    if (level < 128.0) {
        invert(rgb, grey);
        // Mirrors the level the same way as the pixels: a border of 30 becomes 225.
        level = 255.0 - level;
    }

    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = grey.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // Ink is anything lighter or darker than the level by more than 40: with level 250,
            // grey 209 counts and 210 does not.
            if (std::abs(row[x] - level) > inkDifference) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};

    const int inkWidth = right - left + 1;
    const int inkHeight = bottom - top + 1;
    const int margin = inkMargin(inkHeight);
    QImage canvas(inkWidth + 2 * margin, inkHeight + 2 * margin, QImage::Format_RGB888);
    canvas.fill(level > 128.0 ? Qt::white : Qt::black);
    for (int y = 0; y < inkHeight; ++y)
        std::copy_n(rgb.constScanLine(top + y) + 3 * left, 3 * inkWidth, canvas.scanLine(margin + y) + 3 * margin);
    return resize(canvas, encoderSide, encoderSide);
}

int inkMargin(int inkHeight)
{
    // The default rounding mode rounds to the nearest, ties to even.
    return std::max(4, static_cast<int>(std::nearbyint(inkHeight * 0.3)));
}

double borderMedian(const std::uint8_t* grey, int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0.0;
    std::vector<std::uint8_t> values;
    values.reserve(2 * static_cast<std::size_t>(width + height));
    const std::uint8_t* lastRow = grey + static_cast<std::size_t>(height - 1) * width;
    values.insert(values.end(), grey, grey + width);
    values.insert(values.end(), lastRow, lastRow + width);
    for (int y = 0; y < height; ++y)
        values.push_back(grey[static_cast<std::size_t>(y) * width]);
    for (int y = 0; y < height; ++y)
        values.push_back(grey[static_cast<std::size_t>(y) * width + width - 1]);

    const std::size_t middle = values.size() / 2;
    // nth_element leaves no larger value before the middle, so the largest of those is its lower
    // neighbour: 10, 20, 30, 40 gives (30 + 20) / 2 = 25.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2)
        return upper;
    const double lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
    return (upper + lower) / 2.0;
}

CubicWeights cubicWeights(int sourceLength, int targetLength)
{
    CubicWeights result;
    if (sourceLength <= 0 || targetLength <= 0)
        return result;
    const double scale = static_cast<double>(sourceLength) / targetLength;
    // Shrinking stretches the kernel so that it covers the samples between targets; 768 to 384
    // gives d = 2, a support of 4 and 9 taps. Enlarging keeps d at 1.
    const double d = std::max(scale, 1.0);
    const double support = 2.0 * d;
    result.taps = 2 * static_cast<int>(std::ceil(support)) + 1;
    result.first.resize(targetLength);
    result.count.resize(targetLength);
    result.weights.assign(static_cast<std::size_t>(targetLength) * result.taps, 0);

    std::vector<double> raw(result.taps);
    for (int i = 0; i < targetLength; ++i) {
        const double centre = (i + 0.5) * scale;
        const int hi = static_cast<int>(centre + support + 0.5);
        int lo = static_cast<int>(centre - support + 0.5);
        if (lo < 1)
            lo = 0;
        // Windows are cut at the picture's edges. With scale 2, target 0 has its centre at 1 and
        // uses samples 0 to 4, so lo = 0 and count = 5.
        const int count = std::min(std::min(hi, sourceLength) - lo, result.taps);
        result.first[i] = lo;
        result.count[i] = count;
        if (count <= 0)
            continue;
        double sum = 0.0;
        for (int j = 0; j < count; ++j) {
            raw[j] = keysKernel(std::abs((lo + j - centre + 0.5) / d));
            sum += raw[j];
        }
        int* row = result.weights.data() + static_cast<std::size_t>(i) * result.taps;
        for (int j = 0; j < count; ++j) {
            // Dividing by the sum makes up for the cut samples, so flat areas keep their
            // brightness up to the edge.
            const double w = sum != 0.0 ? raw[j] / sum : raw[j];
            row[j] = static_cast<int>(std::lround(w * fixedOne));
        }
    }
    return result;
}

QImage resize(const QImage& picture, int width, int height)
{
    QImage source
        = picture.format() == QImage::Format_RGB888 ? picture : picture.convertToFormat(QImage::Format_RGB888);
    if (width != source.width()) {
        const CubicWeights w = cubicWeights(source.width(), width);
        QImage wide(width, source.height(), QImage::Format_RGB888);
        for (int r = 0; r < source.height(); ++r) {
            const std::uint8_t* in = source.constScanLine(r);
            std::uint8_t* out = wide.scanLine(r);
            for (int j = 0; j < width; ++j) {
                const int* weights = w.weights.data() + static_cast<std::size_t>(j) * w.taps;
                const std::uint8_t* first = in + 3 * w.first[j];
                for (int c = 0; c < 3; ++c) {
                    // Starting at one half makes the final shift round instead of truncate.
                    std::int64_t sum = fixedHalf;
                    for (int t = 0; t < w.count[j]; ++t)
                        sum += std::int64_t{first[3 * t + c]} * weights[t];
                    out[3 * j + c] = fixedToByte(sum);
                }
            }
        }
        source = wide;
    }
    if (height == source.height())
        return source;

    const CubicWeights w = cubicWeights(source.height(), height);
    QImage tall(width, height, QImage::Format_RGB888);
    const int rowBytes = 3 * width;
    // This pass adds whole source rows into a row of sums, reading memory line by line instead of
    // jumping down columns.
    std::vector<std::int64_t> sums(rowBytes);
    for (int r = 0; r < height; ++r) {
        std::fill(sums.begin(), sums.end(), fixedHalf);
        const int* weights = w.weights.data() + static_cast<std::size_t>(r) * w.taps;
        for (int t = 0; t < w.count[r]; ++t) {
            const std::uint8_t* in = source.constScanLine(w.first[r] + t);
            for (int b = 0; b < rowBytes; ++b)
                sums[b] += std::int64_t{in[b]} * weights[t];
        }
        std::uint8_t* out = tall.scanLine(r);
        for (int b = 0; b < rowBytes; ++b)
            out[b] = fixedToByte(sums[b]);
    }
    return tall;
}

} // namespace qx::capture::formula
