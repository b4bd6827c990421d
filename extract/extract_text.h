#pragma once

#include "extract/extract_result.h"
#include "extract/source.h"

namespace qx::extract {

// Sniffs the document, runs the one reader that fits and gathers its text.
Status extractText(Source& source, const ExtractOptions& options, ExtractResult& result);

} // namespace qx::extract
