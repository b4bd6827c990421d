#pragma once

#include "qx/platform/errors.h"

#include <cstdint>

// JPEG XR files through jxrlib: the lossless HDR companion of a screenshot.
namespace qx::platform::jxr {

// Encodes width x height pixels of four IEEE 754 half floats (R, G, B, A;
// rows packed) losslessly into the file open for writing at `fd`, from its
// current position. The descriptor stays open. Errors: invalidParameter for
// no pixels or a size that is not positive, writeFault when the file refuses
// the bytes, genFailure when the encoder fails.
ErrorCode writeRgbaHalf(int fd, const std::uint16_t* pixels, int width, int height);

} // namespace qx::platform::jxr
