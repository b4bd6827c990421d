#pragma once

#include "extract/extract_result.h"
#include "extract/source.h"

#include <cstdint>

namespace qx::extract {

// A preview picture of a PSD/PSB or PDF document, its larger side at most
// `maxSide` (raised to 64).
Status previewRequest(Source& source, std::uint64_t maxSide, Picture& picture);

// The merged composite of a PSD or PSB file, scaled down by block averages.
Status decodePsd(Source& source, std::uint64_t maxSide, Picture& picture);

} // namespace qx::extract
