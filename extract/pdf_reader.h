#pragma once

#include "extract/extract_result.h"
#include "extract/source.h"
#include "extract/text_sink.h"

#include <cstdint>

namespace qx::extract {

// Loads the optional PDF engine beside the program once per process.
bool loadPdfEngine();

// One line of text a page, each under its page span.
Status readPdf(Source& source, TextSink& sink);

// The first page, cropped to its content when that covers clearly less.
Status previewPdf(Source& source, std::uint64_t maxSide, Picture& picture);

} // namespace qx::extract
