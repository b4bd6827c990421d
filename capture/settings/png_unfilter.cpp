#include "capture/settings/png_unfilter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <immintrin.h>

namespace qx::png {

namespace {

enum Filter : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

inline std::uint8_t paethPredictor(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return std::uint8_t(a);
    return std::uint8_t(pb <= pc ? b : c);
}

// `prior` is the row above, all zeros for the first row.
void unfilterPlain(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t n, int bpp)
{
    switch (filter) {
    case Sub:
        for (std::size_t i = bpp; i < n; ++i)
            row[i] = std::uint8_t(row[i] + row[i - bpp]);
        break;
    case Up:
        for (std::size_t i = 0; i < n; ++i)
            row[i] = std::uint8_t(row[i] + prior[i]);
        break;
    case Average:
        for (std::size_t i = 0; i < n; ++i) {
            const int left = i >= std::size_t(bpp) ? row[i - bpp] : 0;
            row[i] = std::uint8_t(row[i] + ((left + prior[i]) >> 1));
        }
        break;
    case Paeth:
        for (std::size_t i = 0; i < n; ++i) {
            const bool first = i < std::size_t(bpp);
            row[i]
                = std::uint8_t(row[i] + paethPredictor(first ? 0 : row[i - bpp], prior[i], first ? 0 : prior[i - bpp]));
        }
        break;
    default:
        break;
    }
}

// A pixel's bytes through registers only: a pixel assembled on the stack
// would stall each vector load that reads it back.
template <int bpp> inline std::uint32_t loadPixel(const std::uint8_t* p)
{
    if constexpr (bpp == 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    } else {
        std::uint16_t low;
        std::memcpy(&low, p, 2);
        return std::uint32_t(low) | std::uint32_t(p[2]) << 16;
    }
}

template <int bpp> inline void storePixel(std::uint8_t* p, std::uint32_t v)
{
    if constexpr (bpp == 4) {
        std::memcpy(p, &v, 4);
    } else {
        const auto low = std::uint16_t(v);
        std::memcpy(p, &low, 2);
        p[2] = std::uint8_t(v >> 16);
    }
}

// All ones in the lanes of the group's rows that use `filter`.
__attribute__((target("avx2"))) inline __m256i laneMask(
    const std::uint8_t* group, std::size_t stride, std::size_t count, Filter filter)
{
    std::int64_t lanes[4];
    for (std::size_t r = 0; r < 4; ++r)
        lanes[r] = r < count && group[r * stride] == filter ? -1 : 0;
    return _mm256_set_epi64x(lanes[3], lanes[2], lanes[1], lanes[0]);
}

__attribute__((target("avx2"))) inline __m256i widen(std::uint32_t pixel)
{
    return _mm256_cvtepu8_epi16(_mm_cvtsi32_si128(int(pixel)));
}

// Lanes moved one row down, row 0's lane taken from `first`.
__attribute__((target("avx2"))) inline __m256i fromAbove(__m256i rows, __m256i first)
{
    return _mm256_blend_epi32(_mm256_permute4x64_epi64(rows, _MM_SHUFFLE(2, 1, 0, 0)), first, 0b00000011);
}

// Four rows at once as a wavefront: row r of the group runs r pixels behind
// row 0, so the pixel above and the one above-left of each row are those its
// upper neighbour made one and two steps before, still in registers. Each
// row takes a 64-bit lane of 16-bit channels, and its filter a lane mask:
// one dependency chain reconstructs four pixels. Rows past `count` stay idle.
template <int bpp>
__attribute__((target("avx2"))) void unfilterGroupAvx2(
    std::uint8_t* group, const std::uint8_t* prior, std::size_t count, std::size_t rowBytes)
{
    const std::size_t stride = rowBytes + 1;
    const std::size_t width = rowBytes / bpp;
    const __m256i sub = laneMask(group, stride, count, Sub), up = laneMask(group, stride, count, Up),
                  average = laneMask(group, stride, count, Average), paeth = laneMask(group, stride, count, Paeth);
    const __m256i low = _mm256_set1_epi16(0xff);
    __m256i before = _mm256_setzero_si256(); // each row's pixel made one step ago
    __m256i twoBefore = _mm256_setzero_si256();
    __m256i aboveFirst = _mm256_setzero_si256(); // the pixel above row 0's last one
    for (std::size_t step = 0; step < width + 3; ++step) {
        // Row r's pixel of this step, when it has one.
        const auto at = [&](std::size_t r) { return group + r * stride + 1 + (step - r) * bpp; };
        const auto has = [&](std::size_t r) { return r < count && step - r < width; };
        const std::uint32_t in0 = has(0) ? loadPixel<bpp>(at(0)) : 0;
        const std::uint32_t in1 = has(1) ? loadPixel<bpp>(at(1)) : 0;
        const std::uint32_t in2 = has(2) ? loadPixel<bpp>(at(2)) : 0;
        const std::uint32_t in3 = has(3) ? loadPixel<bpp>(at(3)) : 0;
        const __m256i x = _mm256_cvtepu8_epi16(_mm_insert_epi32(
            _mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(int(in0)), int(in1), 1), int(in2), 2), int(in3), 3));
        const __m256i aboveNow = step < width ? widen(loadPixel<bpp>(prior + step * bpp)) : _mm256_setzero_si256();
        const __m256i a = before;
        const __m256i b = fromAbove(before, aboveNow);
        const __m256i c = fromAbove(twoBefore, aboveFirst);
        const __m256i pa = _mm256_abs_epi16(_mm256_sub_epi16(b, c));
        const __m256i pb = _mm256_abs_epi16(_mm256_sub_epi16(a, c));
        const __m256i pc = _mm256_abs_epi16(_mm256_sub_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, c)));
        // a where pa <= pb and pa <= pc, else b where pb <= pc, else c.
        const __m256i notA = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
        const __m256i bOrC = _mm256_blendv_epi8(b, c, _mm256_cmpgt_epi16(pb, pc));
        const __m256i paethPredicted = _mm256_blendv_epi8(a, bOrC, notA);
        const __m256i predicted = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(sub, a), _mm256_and_si256(up, b)),
            _mm256_or_si256(_mm256_and_si256(average, _mm256_srli_epi16(_mm256_add_epi16(a, b), 1)),
                _mm256_and_si256(paeth, paethPredicted)));
        const __m256i made = _mm256_and_si256(_mm256_add_epi16(x, predicted), low);
        const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(made), _mm256_extracti128_si256(made, 1));
        if (has(0))
            storePixel<bpp>(at(0), std::uint32_t(_mm_cvtsi128_si32(bytes)));
        if (has(1))
            storePixel<bpp>(at(1), std::uint32_t(_mm_extract_epi32(bytes, 1)));
        if (has(2))
            storePixel<bpp>(at(2), std::uint32_t(_mm_extract_epi32(bytes, 2)));
        if (has(3))
            storePixel<bpp>(at(3), std::uint32_t(_mm_extract_epi32(bytes, 3)));
        twoBefore = before;
        before = made;
        aboveFirst = aboveNow;
    }
}

} // namespace

UnfilterPath fastestUnfilterPath()
{
    static const UnfilterPath path = __builtin_cpu_supports("avx2") ? UnfilterPath::Avx2 : UnfilterPath::Plain;
    return path;
}

bool unfilterRows(std::uint8_t* rows, std::size_t count, std::size_t rowBytes, int pixelBytes, UnfilterPath path)
{
    const std::size_t stride = rowBytes + 1;
    for (std::size_t y = 0; y < count; ++y)
        if (rows[y * stride] > Paeth)
            return false;
    // The row above the first is zeros; Up, Average and Paeth of the first row read it.
    std::uint8_t* zeros = static_cast<std::uint8_t*>(std::calloc(rowBytes ? rowBytes : 1, 1));
    if (!zeros)
        return false;
    const std::size_t groupRows = path == UnfilterPath::Avx2 ? 4 : 1;
    for (std::size_t y = 0; y < count; y += groupRows) {
        std::uint8_t* row = rows + y * stride;
        const std::uint8_t* prior = y ? row - rowBytes : zeros;
        const std::size_t group = std::min<std::size_t>(4, count - y);
        if (path == UnfilterPath::Avx2 && pixelBytes == 3)
            unfilterGroupAvx2<3>(row, prior, group, rowBytes);
        else if (path == UnfilterPath::Avx2)
            unfilterGroupAvx2<4>(row, prior, group, rowBytes);
        else
            unfilterPlain(row[0], row + 1, prior, rowBytes, pixelBytes);
    }
    std::free(zeros);
    return true;
}

} // namespace qx::png
