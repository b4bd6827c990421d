#pragma once

#include "capture/ocr/code_decoder.h"

#include <cstdint>

// What the code reader module hands the plug-in: its decoder, through the
// module's single export.
namespace qx::capture::codemodule {

inline constexpr char tableExport[] = "quilletCodeReaderTable";
// The module's name, in the callers' Windows form.
inline constexpr char moduleName[] = "QuilletCodeReader.dll";
// Raised whenever the table or CodeMark changes: a module of another build is refused.
inline constexpr std::uint32_t tableVersion = 1;

struct Table {
    std::uint32_t version;
    std::uint32_t size;
    DecodeCodes decode;
};

} // namespace qx::capture::codemodule
