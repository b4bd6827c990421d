#include "capture/longcapture/stitch_kernels.h"

#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx::capture::stitch {

std::uint32_t sadScalar(const std::uint8_t* a, const std::uint8_t* b, int n)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < n; ++i)
        sum += std::uint32_t(std::abs(int(a[i]) - int(b[i])));
    return sum;
}

std::uint32_t sad(const std::uint8_t* a, const std::uint8_t* b, int n)
{
#if defined(__SSE2__)
    __m128i total = _mm_setzero_si128();
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        total = _mm_add_epi64(total, _mm_sad_epu8(x, y));
    }
    const std::uint32_t vector
        = std::uint32_t(_mm_cvtsi128_si32(total)) + std::uint32_t(_mm_cvtsi128_si32(_mm_unpackhi_epi64(total, total)));
    return vector + sadScalar(a + i, b + i, n - i);
#else
    return sadScalar(a, b, n);
#endif
}

void luma(const std::uint32_t* pixels, std::uint8_t* out, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t p = pixels[i];
        out[i] = std::uint8_t((77 * ((p >> 16) & 0xff) + 150 * ((p >> 8) & 0xff) + 29 * (p & 0xff)) >> 8);
    }
}

} // namespace qx::capture::stitch
