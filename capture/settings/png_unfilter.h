#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::png {

// How the rows are reconstructed: portable code, or AVX2 where the processor has it.
enum class UnfilterPath { Plain, Avx2 };

// The fastest path this processor runs.
UnfilterPath fastestUnfilterPath();

// Reverses the PNG row filters in place. `rows` rows lie back to back, each
// one filter-type byte followed by `rowBytes` bytes of `pixelBytes`-byte
// pixels (3 or 4). False, with the rows untouched, when one names an
// unknown filter type.
bool unfilterRows(std::uint8_t* rows, std::size_t count, std::size_t rowBytes, int pixelBytes, UnfilterPath path);

} // namespace qx::png
