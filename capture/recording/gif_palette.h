#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace qx::capture {

// An 8-bit indexed picture with its palette (0xAARRGGBB entries).
struct IndexedPicture {
    std::vector<std::uint32_t> palette;
    std::vector<std::uint8_t> indices;
    int transparentIndex = -1;
};

// Reduces a 32-bit picture to at most 256 colours (median cut over its
// pixels) and maps it with error-diffusion dithering. With `transparency`,
// pixels whose alpha is below half become one transparent palette entry.
IndexedPicture quantize(const QImage& picture, bool transparency);

} // namespace qx::capture
