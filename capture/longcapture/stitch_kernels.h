#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Byte loops of the scroll stitcher. The vector paths give exactly the scalar results.
namespace qx::capture::stitch {

std::uint32_t sadScalar(const std::uint8_t* a, const std::uint8_t* b, int n);

// Sum of absolute differences of n bytes; inline, as the shift search calls
// it for every lane of every row it compares.
inline std::uint32_t sad(const std::uint8_t* a, const std::uint8_t* b, int n)
{
#if defined(__SSE2__)
    __m128i total = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        total = _mm_add_epi64(total, _mm_sad_epu8(x, y));
    }
    if (i + 8 <= n) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + i));
        total = _mm_add_epi64(total, _mm_sad_epu8(x, y));
        i += 8;
    }
    if (i < n && n >= 8) {
        // The last 8 bytes, with those already summed masked out of both sides.
        const std::uint64_t mask = ~0ULL << (8 * (8 - (n - i)));
        const __m128i keep = _mm_set_epi32(0, 0, int(std::uint32_t(mask >> 32)), int(std::uint32_t(mask)));
        const __m128i x = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + n - 8)), keep);
        const __m128i y = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + n - 8)), keep);
        total = _mm_add_epi64(total, _mm_sad_epu8(x, y));
        i = n;
    }
    const std::uint32_t vector
        = std::uint32_t(_mm_cvtsi128_si32(total)) + std::uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total)));
    return i < n ? vector + sadScalar(a + i, b + i, n - i) : vector;
#else
    return sadScalar(a, b, n);
#endif
}

// Sum of n bytes.
std::uint32_t byteSum(const std::uint8_t* a, int n);
std::uint32_t byteSumScalar(const std::uint8_t* a, int n);

// Whether the sum of absolute differences of n bytes stays at or below
// limit: sad(a, b, n) <= limit, stopping at the first 32 bytes past it.
inline bool sadAtMost(const std::uint8_t* a, const std::uint8_t* b, int n, std::uint32_t limit)
{
    std::uint32_t sum = 0;
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        sum += sad(a + i, b + i, 32);
        if (sum > limit)
            return false;
    }
    return sum + sad(a + i, b + i, n - i) <= limit;
}

// Luma (77 R + 150 G + 29 B) >> 8 of n 32-bit pixels (0xAARRGGBB).
void luma(const std::uint32_t* pixels, std::uint8_t* out, int n);
void lumaScalar(const std::uint32_t* pixels, std::uint8_t* out, int n);

} // namespace qx::capture::stitch
