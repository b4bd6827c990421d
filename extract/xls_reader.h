#pragma once

#include "extract/compound_file.h"
#include "extract/extract_result.h"
#include "extract/text_sink.h"

#include <cstdint>
#include <string>

namespace qx::extract {

// The cell text of an Excel 97-2003 (BIFF8) or 5/95 (BIFF5) workbook, row by
// row under row spans named by sheet.
Status readXls(CompoundFile& file, TextSink& sink, std::uint32_t codePage);

// The shortest decimal text that reads back as the same double.
std::u16string formatNumber(double value);

} // namespace qx::extract
