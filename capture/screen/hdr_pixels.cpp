/*
 * Converts between 8-bit sRGB and linear half-float pixels, and edits blocks of the latter. Scalar
 * conversions work on the bit patterns of the floats, and the tone mapper runs on tables built
 * from them at first use. The tone mapper passes over a frame twice, once for its peak and once to
 * compress and encode it. The remaining functions copy, crop and patch blocks of four halves a
 * pixel, where 1.0 stands for 80 nits and SDR white lies at sdrWhite / 80.
 */
#include "capture/screen/hdr_pixels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace qx::capture {

float halfToFloat(std::uint16_t h)
{
    const std::uint32_t sign = std::uint32_t(h & 0x8000) << 16;
    std::uint32_t exponent = (h >> 10) & 0x1F;
    std::uint32_t mantissa = h & 0x3FF;
    std::uint32_t bits = 0;
    if (exponent == 0x1F) {
        // Infinity has a zero mantissa; a NaN keeps its payload bits.
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else if (exponent != 0) {
        // 112 is the difference of the exponent biases, 127 - 15. For 0x3C00 the exponent 15
        // becomes 127, which is 1.0f.
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    } else if (mantissa != 0) {
        // A subnormal half is a normal float: shift the mantissa up.
        exponent = 113;
        // Each shift halves the exponent's weight until the implicit leading bit appears. The
        // smallest half, 0x0001, takes ten shifts and ends at exponent 103, which is 2^-24.
        while ((mantissa & 0x400) == 0) {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
    } else {
        bits = sign;
    }
    return std::bit_cast<float>(bits);
}

std::uint16_t floatToHalf(float value)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint16_t sign = std::uint16_t((bits >> 16) & 0x8000);
    const std::uint32_t magnitude = bits & 0x7FFFFFFF;
    if (magnitude > 0x7F800000)
        return sign | 0x7E00; // NaN
    // The bound is 65520, halfway between the largest half, 65504, and 65536.
    if (magnitude >= 0x477FF000)
        return sign | 0x7C00; // rounds past the largest half, or infinity
    if (magnitude >= 0x38800000) {
        // Normal half: rebias, then round the 13 dropped bits to nearest even.
        const std::uint32_t rebiased = magnitude - 0x38000000;
        // Adding the lowest kept bit makes an exact tie carry only when that bit is odd:
        // 0x3F801000 ends as 0x3C00. A carry out of the mantissa correctly raises the exponent.
        const std::uint32_t rounded = rebiased + 0xFFF + ((rebiased >> 13) & 1);
        return sign | std::uint16_t(rounded >> 13);
    }
    if (magnitude < 0x33000000)
        return sign; // below half the smallest subnormal
    // Subnormal half: the value in units of 2^-24, rounded to nearest even.
    const std::uint32_t exponent = magnitude >> 23;
    const std::uint32_t mantissa = (magnitude & 0x7FFFFF) | 0x800000;
    // Runs from 14 to 24 here. For 2^-24 the exponent is 103, the shift 23 and the result 1.
    const int shift = int(126 - exponent);
    const std::uint32_t whole = mantissa >> shift;
    const std::uint32_t rest = mantissa & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    // May round up to 0x400, which is already the pattern of the smallest normal half.
    const std::uint32_t result = whole + (rest > halfway || (rest == halfway && (whole & 1)));
    return sign | std::uint16_t(result);
}

int linearToSrgb8(float x)
{
    x = std::clamp(x, 0.0f, 1.0f);
    if (x <= 0.0031308f)
        return int(std::lround(x * 12.92f * 255.0f));
    return int(std::lround((std::pow(x, 0.41666666f) * 1.055f - 0.055f) * 255.0f));
}

float srgbToLinear(std::uint8_t v)
{
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            t[i] = float(x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table[v];
}

namespace {

// linearToSrgb8 without a power a channel, and exact: the function is
// monotonic, so a table by the float's top bits gives the level at the start
// of a bucket, and the least inputs of the levels (found once by bisection
// over the bit patterns) move it up the one or two steps a bucket can hold.
class SrgbEncoder {
public:
    SrgbEncoder()
    {
        // Finds the least input of each level. Bisecting over integers works because non-negative
        // floats sort in the same order as their bit patterns.
        for (int level = 1; level < 256; ++level) {
            std::uint32_t low = 0;
            std::uint32_t high = one;
            while (low < high) {
                const std::uint32_t mid = low + (high - low) / 2;
                if (linearToSrgb8(std::bit_cast<float>(mid)) >= level)
                    high = mid;
                else
                    low = mid + 1;
            }
            least_[level - 1] = std::bit_cast<float>(low);
        }
        // Here `low` is the class constant again, not the bisection's bound. There are 2560
        // buckets, each spanning 65536 bit patterns.
        for (std::size_t i = 0; i < bucket_.size(); ++i)
            bucket_[i] = std::uint8_t(linearToSrgb8(std::bit_cast<float>(std::uint32_t(low + (i << 16)))));
    }

    int operator()(float x) const
    {
        if (!(x > 0)) // also NaN
            return 0;
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
        if (bits >= one)
            return 255;
        if (bits < low)
            return 0; // below 2^-20 the linear segment rounds to 0
        // For 0.5f the index is 2432, a bucket that starts exactly at 0.5 with level 188.
        int level = bucket_[(bits - low) >> 16];
        // least_[level] is the threshold of level + 1, so each test asks whether the next level is
        // already reached.
        while (level < 255 && x >= least_[level])
            ++level;
        return level;
    }

private:
    static constexpr std::uint32_t one = 0x3F800000; // 1.0f
    static constexpr std::uint32_t low = 0x35800000; // 2^-20
    std::array<float, 255> least_{}; // least input of level k + 1
    static constexpr std::size_t buckets = (one - low) >> 16;
    std::array<std::uint8_t, buckets> bucket_{};
};

const SrgbEncoder& srgbEncoder()
{
    static const SrgbEncoder encoder;
    return encoder;
}

const std::vector<float>& halfTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (std::uint32_t h = 0; h < 65536; ++h)
            t[h] = halfToFloat(std::uint16_t(h));
        return t;
    }();
    return table;
}

} // namespace

QImage toneMapHdr(const std::uint16_t* data, int width, int height, int rowPitchBytes, double sdrWhite)
{
    if (!data || width <= 0 || height <= 0)
        return {};
    // Brings SDR white to 1.0: at 200 nits the factor is 0.4, which turns a stored 2.5 into 1.0.
    const float c = float(80.0 / std::max(1.0, sdrWhite));
    const std::vector<float>& half = halfTable();
    const SrgbEncoder& encode = srgbEncoder();
    const auto row = [&](int y) {
        return reinterpret_cast<const std::uint16_t*>(
            reinterpret_cast<const std::uint8_t*>(data) + std::size_t(y) * rowPitchBytes);
    };
    // The curve depends on the brightest channel of the whole frame, so a full pass has to come
    // before the first pixel is written.
    float peak = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* p = row(y);
        for (int x = 0; x < width; ++x, p += 4)
            peak = std::max({peak, half[p[0]] * c, half[p[1]] * c, half[p[2]] * c});
    }
    constexpr float knee = 0.8f;
    constexpr float range = 1.0f - knee;
    // Without anything brighter than SDR white, the picture is encoded straight and the knee
    // leaves it alone.
    const bool compress = peak > 1.0001f;
    const float white = (peak - knee) / range;
    const float whiteSquared = white * white;
    QImage out(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const std::uint16_t* p = row(y);
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x, p += 4) {
            float r = std::max(half[p[0]] * c, 0.0f);
            float g = std::max(half[p[1]] * c, 0.0f);
            float b = std::max(half[p[2]] * c, 0.0f);
            const float m = std::max({r, g, b});
            if (compress && m > knee) {
                const float v = (m - knee) / range;
                // Rolls off above the knee so that the peak lands on 1.0. With a peak of 2, white
                // is 6: an input of 2 gives 1.0, and an input of 1 gives about 0.903.
                const float mapped = (v / whiteSquared + 1) * v / (v + 1) * range + knee;
                // One factor for all three channels keeps their ratios, and with them the hue.
                const float k = mapped / m;
                r *= k;
                g *= k;
                b *= k;
            }
            o[x] = 0xFF000000u | std::uint32_t(encode(r)) << 16 | std::uint32_t(encode(g)) << 8
                | std::uint32_t(encode(b));
        }
    }
    return out;
}

HdrPixels copyHdrPixels(const void* data, int width, int height, int rowPitchBytes, double sdrWhite)
{
    HdrPixels block;
    if (!data || width <= 0 || height <= 0)
        return block;
    block.width = width;
    block.height = height;
    block.sdrWhite = sdrWhite;
    block.pixels.resize(std::size_t(width) * height * 4);
    // Row by row, because the source pitch may exceed the 8 bytes a pixel that the block stores
    // without padding.
    for (int y = 0; y < height; ++y)
        std::memcpy(block.pixels.data() + std::size_t(y) * width * 4,
            static_cast<const std::uint8_t*>(data) + std::size_t(y) * rowPitchBytes, std::size_t(width) * 8);
    return block;
}

HdrPixels HdrPixels::cropped(const QRect& r) const
{
    HdrPixels block;
    // A rectangle reaching outside the block gives an empty result; it is not clipped.
    if (isEmpty() || r.isEmpty() || QRect(0, 0, width, height).intersected(r) != r)
        return block;
    block.width = r.width();
    block.height = r.height();
    block.sdrWhite = sdrWhite;
    block.pixels.resize(std::size_t(r.width()) * r.height() * 4);
    // With a width of 100 and a crop at (10, 2), the first row starts at pixel 210, element 840.
    for (int y = 0; y < r.height(); ++y)
        std::memcpy(block.pixels.data() + std::size_t(y) * r.width() * 4,
            pixels.data() + (std::size_t(r.y() + y) * width + r.x()) * 4, std::size_t(r.width()) * 8);
    return block;
}

void HdrPixels::mergeEdits(const QImage& before, const QImage& after)
{
    if (isEmpty() || before.size() != QSize(width, height) || after.size() != before.size())
        return;
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = after.convertToFormat(QImage::Format_RGB32);
    const float k = float(std::max(1.0, sdrWhite) / 80.0);
    for (int y = 0; y < height; ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        std::uint16_t* out = pixels.data() + std::size_t(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            // Only the colour bits are compared. Pixels the edit left alone keep their HDR values,
            // highlights included; changed ones are rewritten relative to SDR white.
            if ((pa[x] & 0xFFFFFF) == (pb[x] & 0xFFFFFF))
                continue;
            out[0] = floatToHalf(srgbToLinear(std::uint8_t(qRed(pb[x]))) * k);
            out[1] = floatToHalf(srgbToLinear(std::uint8_t(qGreen(pb[x]))) * k);
            out[2] = floatToHalf(srgbToLinear(std::uint8_t(qBlue(pb[x]))) * k);
            out[3] = 0x3C00;
        }
    }
}

} // namespace qx::capture
