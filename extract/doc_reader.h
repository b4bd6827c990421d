#pragma once

#include "extract/compound_file.h"
#include "extract/extract_result.h"
#include "extract/text_sink.h"

namespace qx::extract {

// The text of a Word 97-2003 document, piece by piece, without field codes.
Status readDoc(CompoundFile& file, TextSink& sink);

// Drops field codes and control marks; turns Word's separators into the
// sink's tabs, spaces and line ends.
class DocTextFilter {
public:
    explicit DocTextFilter(TextSink& sink)
        : sink_(sink)
    {
    }
    void put(char16_t unit);

private:
    TextSink& sink_;
    std::vector<bool> fields_; // true while a field's code part is read
    std::size_t inCode_ = 0; // fields on the stack still in their code part
    std::size_t overflow_ = 0; // fields opened beyond the stack's cap, all in code
};

} // namespace qx::extract
