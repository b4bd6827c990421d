#pragma once

// How many threads the recognition models run on: one a processor core this
// process may run on (its affinity, not the machine's count; threads of one
// core count once), 1 to 4.
namespace qx::capture::ocr {

int engineThreadCount();

} // namespace qx::capture::ocr
