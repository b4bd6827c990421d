/*
 * Declares one reader per package kind, each given the open zip and the name of its main part,
 * plus the helpers that find a part's relationships and resolve their targets.
 */
#pragma once

#include "extract/extract_result.h"
#include "extract/text_sink.h"
#include "extract/zip.h"

#include <string>
#include <string_view>
#include <vector>

namespace qx::extract {

struct Relationship {
    std::string id;
    std::string type;
    std::string target; // resolved to a part name
};

// Word, Excel and PowerPoint packages of the XML kind.
Status readOoxml(Zip& zip, TextSink& sink, ExtractResult& result);

std::string relationshipsPartName(std::string_view partName);
// Targets are written relative to the part that holds them: "../media/image1.png" in
// "ppt/slides/slide1.xml" means "ppt/media/image1.png".
std::string resolveTarget(std::string_view sourcePart, std::string_view target);
std::vector<Relationship> readRelationships(Zip& zip, std::string_view partName);

Status readDocx(Zip& zip, const std::string& mainPart, TextSink& sink, ExtractResult& result);
Status readXlsx(Zip& zip, const std::string& mainPart, TextSink& sink, ExtractResult& result);
Status readPptx(Zip& zip, const std::string& mainPart, TextSink& sink, ExtractResult& result);

} // namespace qx::extract
