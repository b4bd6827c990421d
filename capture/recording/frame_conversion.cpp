#include "capture/recording/frame_conversion.h"

#include <cstring>

namespace qx::capture::recording {

void bgraToNv12(const std::uint8_t* source, int sourcePitch, int width, int height, std::uint8_t* yPlane, int yStride,
    std::uint8_t* uvPlane, int uvStride)
{
    const auto luma = [](int b, int g, int r) {
        return static_cast<std::uint8_t>(((4064 * b + 40254 * g + 11966 * r + 32768) >> 16) + 16);
    };
    for (int y = 0; y < height; y += 2) {
        const std::uint8_t* top = source + static_cast<std::ptrdiff_t>(y) * sourcePitch;
        const std::uint8_t* bottom = top + sourcePitch;
        std::uint8_t* yTop = yPlane + static_cast<std::ptrdiff_t>(y) * yStride;
        std::uint8_t* yBottom = yTop + yStride;
        std::uint8_t* uv = uvPlane + static_cast<std::ptrdiff_t>(y / 2) * uvStride;
        for (int x = 0; x < width; x += 2) {
            const std::uint8_t* p0 = top + x * 4;
            const std::uint8_t* p1 = p0 + 4;
            const std::uint8_t* p2 = bottom + x * 4;
            const std::uint8_t* p3 = p2 + 4;
            yTop[x] = luma(p0[0], p0[1], p0[2]);
            yTop[x + 1] = luma(p1[0], p1[1], p1[2]);
            yBottom[x] = luma(p2[0], p2[1], p2[2]);
            yBottom[x + 1] = luma(p3[0], p3[1], p3[2]);
            const int sb = p0[0] + p1[0] + p2[0] + p3[0];
            const int sg = p0[1] + p1[1] + p2[1] + p3[1];
            const int sr = p0[2] + p1[2] + p2[2] + p3[2];
            uv[x] = static_cast<std::uint8_t>(((28785 * sb - 22188 * sg - 6597 * sr + 131072) >> 18) + 128);
            uv[x + 1] = static_cast<std::uint8_t>(((28785 * sr - 26148 * sg - 2637 * sb + 131072) >> 18) + 128);
        }
    }
}

void doublePicture(const std::uint8_t* source, QSize size, std::uint8_t* target)
{
    const int width = size.width();
    const std::size_t targetPitch = static_cast<std::size_t>(width) * 8;
    for (int y = 0; y < size.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(source + static_cast<std::size_t>(y) * width * 4);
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
    if (even.height() != size.height())
        std::memcpy(target + size.height() * targetPitch, target + (size.height() - 1) * targetPitch, targetPitch);
}

} // namespace qx::capture::recording
