/*
 * Turns 32-bit pixels into one luma byte each and adds up bytes or byte differences, which gives
 * the stitcher cheap numbers to compare rows by. Where SSE2 is compiled in, byteSum and luma take
 * 16 elements a turn and hand the remainder to their scalar twins; elsewhere the twins do the
 * whole job. The routines keep no state.
 */
#include "capture/longcapture/stitch_kernels.h"

#include <cstdlib>

namespace qx::capture::stitch {

// The subtraction runs in int, so 3 against 10 gives -7 and adds 7. The 32-bit sum has room for
// 255 * n up to n = 16843009.
std::uint32_t sadScalar(const std::uint8_t* a, const std::uint8_t* b, int n)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum += std::uint32_t(std::abs(int(a[i]) - int(b[i])));
    return sum;
}

std::uint32_t byteSumScalar(const std::uint8_t* a, int n)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum += a[i];
    return sum;
}

std::uint32_t byteSum(const std::uint8_t* a, int n)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i total = zero;
    int i = 0;
    // Differences against zero are the bytes themselves, so each half of the register yields the
    // sum of its eight bytes in a 64-bit lane.
    for (; i + 16 <= n; i += 16)
        total = _mm_add_epi64(total, _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), zero));
    // The half-width load reads just 8 bytes and so stays inside the input: n = 29 goes as 16, 8,
    // then 5 in the scalar loop.
    if (i + 8 <= n) {
        total = _mm_add_epi64(total, _mm_sad_epu8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)), zero));
        i += 8;
    }
    // unpackhi brings the upper lane down to where cvtsi128 can read it.
    const std::uint32_t vector
        = std::uint32_t(_mm_cvtsi128_si32(total)) + std::uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total)));
    return vector + byteSumScalar(a + i, n - i);
#else
    return byteSumScalar(a, n);
#endif
}

void lumaScalar(const std::uint32_t* pixels, std::uint8_t* out, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = pixels[i];
        // The weights add up to 256, so white stays 255, and pure red gives 77 * 255 >> 8 = 76.
        // Alpha is ignored.
        out[i] = std::uint8_t((77 * ((p >> 16) & 0xff) + 150 * ((p >> 8) & 0xff) + 29 * (p & 0xff)) >> 8);
    }
}

#if defined(__SSE2__)
namespace {

// The weighted sums of four pixels, 256 times their luma.
__m128i weighted(__m128i pixels, __m128i weights, __m128i zero)
{
    // Interleaving with zero widens the bytes to 16 bits, as madd needs; per pixel it returns 29 B
    // + 150 G and 77 R.
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights);
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights);
    // Each pixel gave two partial sums (blue and green, red): add them.
    const __m128 l = _mm_castsi128_ps(low);
    const __m128 h = _mm_castsi128_ps(high);
    // Elements 0 and 2 of both halves are the blue and green sums, 1 and 3 the red ones; pixel
    // order survives. The float casts only relabel bits.
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1)));
    // The shift happens here, so the results lie between 0 and 255.
    return _mm_srli_epi32(_mm_add_epi32(even, odd), 8);
}

} // namespace
#endif

void luma(const std::uint32_t* pixels, std::uint8_t* out, int n)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Blue comes first because 0xAARRGGBB lies in memory as B, G, R, A; the zero drops alpha.
    const __m128i weights = _mm_setr_epi16(29, 150, 77, 0, 29, 150, 77, 0);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const auto* p = reinterpret_cast<const __m128i*>(pixels + i);
        // Frames arrive cold; a read a kilobyte ahead keeps the memory busy (it never faults).
        _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(pixels + i) + 1024), _MM_HINT_T0);
        const __m128i a = weighted(_mm_loadu_si128(p), weights, zero);
        const __m128i b = weighted(_mm_loadu_si128(p + 1), weights, zero);
        const __m128i c = weighted(_mm_loadu_si128(p + 2), weights, zero);
        const __m128i d = weighted(_mm_loadu_si128(p + 3), weights, zero);
        // Both packs saturate, but values up to 255 pass unchanged, and a to d in order keep
        // out[i] matched to pixels[i].
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    }
    lumaScalar(pixels + i, out + i, n - i);
#else
    lumaScalar(pixels, out, n);
#endif
}

} // namespace qx::capture::stitch
