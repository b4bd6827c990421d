#pragma once

#include "extract/extract_result.h"

#include "qx/platform/pipe.h"

#include <cstddef>
#include <string>
#include <vector>

namespace qx::extract {

// Writes everything in pieces of at most 1 MiB; false when a write fails.
bool writeAll(platform::NativeHandle channel, const void* bytes, std::size_t length);

// Receives exactly `length` bytes (files passed along go to `handles`, or are
// closed); false when the channel closes or fails first.
bool receiveExact(platform::NativeHandle channel, void* buffer, std::size_t length,
    std::vector<platform::NativeHandle>* handles = nullptr);

// The "DXT1" blob of a text reply up to its text, which follows it on the
// pipe as it stands in the result.
std::string resultHead(const ExtractResult& result);

// Pipe mode: the hello, then one reply per request, in order. Returns the
// exit code: 0 when the channel closes or fails, 3 for a bad request magic.
int servePipe(platform::NativeHandle channel, bool pdfEngineLoaded);

} // namespace qx::extract
