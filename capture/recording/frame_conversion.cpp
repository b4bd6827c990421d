/*
 * Converts and resizes 32-bit pictures in plain integer loops. bgraToNv12() picks one of two
 * builds of the same loop body by what the processor offers, while doublePicture() and padToEven()
 * copy whole pixels between tightly packed buffers. Callers own the buffers and must make the
 * target large enough, as nothing here checks a size.
 */
#include "capture/recording/frame_conversion.h"

#include <cstring>

namespace qx::capture::recording {

namespace {

// The conversion, compiled into each variant below for its instructions; the
// plain loops let the compiler vectorise them (the file is compiled with the
// dynamic cost model).
[[gnu::always_inline]] inline void convertRows(const std::uint8_t* source, int sourcePitch, int width, int height,
    std::uint8_t* yPlane, int yStride, std::uint8_t* uvPlane, int uvStride)
{
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
        std::uint8_t* out = yPlane + static_cast<std::ptrdiff_t>(y) * yStride;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = in + 4 * x;
            // Fixed point with 16 fraction bits; 32768 rounds to the nearest. Black gives 16, and
            // white gives (56284 x 255 + 32768) >> 16 = 219, plus 16 = 235, so the sum always fits
            // a byte.
            out[x] = static_cast<std::uint8_t>(((4064 * p[0] + 40254 * p[1] + 11966 * p[2] + 32768) >> 16) + 16);
        }
    }
    for (int y = 0; y < height; y += 2) {
        const std::uint8_t* top = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
        const std::uint8_t* bottom = top + sourcePitch;
        std::uint8_t* uv = uvPlane + static_cast<std::ptrdiff_t>(y / 2) * uvStride;
        for (int x = 0; x < width; x += 2) {
            const std::uint8_t* p = top + 4 * x;
            const std::uint8_t* q = bottom + 4 * x;
            // One chroma pair stands for a 2 x 2 block. The sums are not divided by 4; the shift
            // by 18 instead of 16 does that. Reading p[4] and the row below is why width and
            // height must be even.
            const int sb = p[0] + p[4] + q[0] + q[4];
            const int sg = p[1] + p[5] + q[1] + q[5];
            const int sr = p[2] + p[6] + q[2] + q[6];
            // The weights of each line add up to zero, so any grey gives exactly 128. Pure blue
            // has sb = 1020 and gives 112 + 128 = 240, the top of the range.
            uv[x] = static_cast<std::uint8_t>(((28785 * sb - 22188 * sg - 6597 * sr + 131072) >> 18) + 128);
            uv[x + 1] = static_cast<std::uint8_t>(((28785 * sr - 26148 * sg - 2637 * sb + 131072) >> 18) + 128);
        }
    }
}

} // namespace

namespace kernels {

void bgraToNv12Plain(const std::uint8_t* source, int sourcePitch, int width, int height, std::uint8_t* yPlane,
    int yStride, std::uint8_t* uvPlane, int uvStride)
{
    convertRows(source, sourcePitch, width, height, yPlane, yStride, uvPlane, uvStride);
}

// The attribute lets the compiler use AVX2 in the inlined loops; running this on a processor
// without it ends in an illegal instruction.
__attribute__((target("avx2"))) void bgraToNv12Avx2(const std::uint8_t* source, int sourcePitch, int width, int height,
    std::uint8_t* yPlane, int yStride, std::uint8_t* uvPlane, int uvStride)
{
    convertRows(source, sourcePitch, width, height, yPlane, yStride, uvPlane, uvStride);
}

bool avx2Here()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

} // namespace kernels

void bgraToNv12(const std::uint8_t* source, int sourcePitch, int width, int height, std::uint8_t* yPlane, int yStride,
    std::uint8_t* uvPlane, int uvStride)
{
    // Decided once, at the first call, and kept for the life of the process; the initialisation of
    // a local static is thread-safe.
    static const auto chosen = kernels::avx2Here() ? kernels::bgraToNv12Avx2 : kernels::bgraToNv12Plain;
    chosen(source, sourcePitch, width, height, yPlane, yStride, uvPlane, uvStride);
}

void doublePicture(const std::uint8_t* source, QSize size, std::uint8_t* target)
{
    const int width = size.width();
    const std::size_t targetPitch = static_cast<std::size_t>(width) * 8;
    for (int y = 0; y < size.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(source + static_cast<std::size_t>(y) * width * 4);
        // Source row y fills target rows 2y and 2y + 1. For a picture 3 wide the target pitch is
        // 24 bytes, so row 1 goes to byte 48 and its copy to byte 72.
        auto* out = reinterpret_cast<std::uint32_t*>(target + 2 * static_cast<std::size_t>(y) * targetPitch);
        for (int x = 0; x < width; ++x)
            out[2 * x] = out[2 * x + 1] = in[x];
        std::memcpy(reinterpret_cast<std::uint8_t*>(out) + targetPitch, out, targetPitch);
    }
}

void padToEven(const std::uint8_t* source, QSize size, std::uint8_t* target)
{
    const QSize even = evenSize(size);
    const std::size_t sourcePitch = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t targetPitch = static_cast<std::size_t>(even.width()) * 4;
    for (int y = 0; y < size.height(); ++y) {
        std::uint8_t* row = target + y * targetPitch;
        std::memcpy(row, source + y * sourcePitch, sourcePitch);
        if (even.width() != size.width())
            std::memcpy(row + sourcePitch, row + sourcePitch - 4, 4);
    }
    // Copied from the target's last row, not the source's, because that row already has its extra
    // column. A 5 x 3 picture becomes 6 x 4: bytes 16 to 19 of each row repeat at 20, then row 2
    // repeats as row 3, corner included.
    if (even.height() != size.height())
        std::memcpy(target + size.height() * targetPitch, target + (size.height() - 1) * targetPitch, targetPitch);
}

} // namespace qx::capture::recording
