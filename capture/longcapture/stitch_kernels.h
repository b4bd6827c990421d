#pragma once

#include <cstdint>

// Byte loops of the scroll stitcher. The vector paths give exactly the scalar results.
namespace qx::capture::stitch {

// Sum of absolute differences of n bytes.
std::uint32_t sad(const std::uint8_t* a, const std::uint8_t* b, int n);
std::uint32_t sadScalar(const std::uint8_t* a, const std::uint8_t* b, int n);

// Luma (77 R + 150 G + 29 B) >> 8 of n 32-bit pixels (0xAARRGGBB).
void luma(const std::uint32_t* pixels, std::uint8_t* out, int n);

} // namespace qx::capture::stitch
