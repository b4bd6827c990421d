// The code reader module's one export: the table with its decoder.
#include "capture/ocr/code_decoding.h"
#include "capture/ocr/code_module/decoder_table.h"

namespace {

using namespace qx::capture;

const codemodule::Table table{
    .version = codemodule::tableVersion,
    .size = sizeof(codemodule::Table),
    .decode = &decodeCodes,
};

} // namespace

extern "C" __attribute__((visibility("default"))) const codemodule::Table* quilletCodeReaderTable()
{
    return &table;
}
