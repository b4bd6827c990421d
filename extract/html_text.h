#pragma once

#include "extract/extract_result.h"
#include "extract/text_sink.h"

#include <cstdint>
#include <string_view>

namespace qx::extract {

// True when the bytes begin (after a UTF-8 mark and blanks) like HTML or XML.
bool looksLikeHtml(std::string_view bytes);

// Lines of a plain text document.
Status plainText(std::string_view bytes, TextSink& sink, std::uint32_t codePage);

// The character data of an HTML or XML document: entities decoded, comments,
// scripts and styles skipped, blocks as lines and cells as tabs.
Status htmlToText(std::string_view bytes, TextSink& sink, std::uint32_t codePage);

} // namespace qx::extract
