#pragma once

#include "extract/compound_file.h"
#include "extract/extract_result.h"
#include "extract/text_sink.h"

namespace qx::extract {

// The text of a PowerPoint 97-2003 presentation: the slide list's text under
// one slide span a slide, then the drawings' text under one span of no kind.
Status readPpt(CompoundFile& file, TextSink& sink);

} // namespace qx::extract
