#pragma once

#include <QSize>

#include <cstdint>

namespace qx::capture::recording {

// BGRA rows to NV12 (BT.709, studio range); width and height even. The UV
// plane holds height / 2 rows of interleaved Cb, Cr. The fourth byte of each
// source pixel is never read. Runs the AVX2 variant where the processor has
// it, else the plain one; both give the same bytes.
void bgraToNv12(const std::uint8_t* source, int sourcePitch, int width, int height, std::uint8_t* yPlane, int yStride,
    std::uint8_t* uvPlane, int uvStride);

// The variants bgraToNv12 chooses from, for tests to run each one this
// processor can; the AVX2 one only where avx2Here().
namespace kernels {
void bgraToNv12Plain(const std::uint8_t* source, int sourcePitch, int width, int height, std::uint8_t* yPlane,
    int yStride, std::uint8_t* uvPlane, int uvStride);
void bgraToNv12Avx2(const std::uint8_t* source, int sourcePitch, int width, int height, std::uint8_t* yPlane,
    int yStride, std::uint8_t* uvPlane, int uvStride);
bool avx2Here();
} // namespace kernels

// Every pixel of `source` as a 2 x 2 block of `target` (twice the size).
void doublePicture(const std::uint8_t* source, QSize size, std::uint8_t* target);

// Copies `source` into the top-left of `target` (size rounded up to even),
// repeating the last column and row where the size was odd.
void padToEven(const std::uint8_t* source, QSize size, std::uint8_t* target);

// The size rounded up to even numbers.
inline QSize evenSize(QSize size)
{
    return QSize((size.width() + 1) & ~1, (size.height() + 1) & ~1);
}

} // namespace qx::capture::recording
