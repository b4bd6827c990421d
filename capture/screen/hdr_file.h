#pragma once

// The lossless JPEG XR companion of a screenshot of an HDR monitor.

#include "capture/screen/hdr_pixels.h"

#include <QString>

#include <cstdint>

namespace qx::capture {

// Writes the pixels as a JPEG XR file at `path` and returns the HRESULT
// (0 on success). The file is written under a temporary name beside it and
// renamed into place only when complete; an existing file at `path` is never
// replaced (0x800700B7), and a failure deletes only the temporary file.
std::int32_t writeJxr(const QString& path, const HdrPixels& pixels);

// writeJxr with a warning on failure; false for empty pixels.
bool saveHdrFile(const QString& path, const HdrPixels& pixels);

} // namespace qx::capture
