// The decoder linked into the program.
#include "capture/ocr/code_decoder.h"
#include "capture/ocr/code_decoding.h"

namespace qx::capture {

DecodeCodes codeDecoder(QString*)
{
    return &decodeCodes;
}

} // namespace qx::capture
