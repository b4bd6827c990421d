#pragma once

#include "qx/platform/errors.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Animated GIF files: a logical screen, then frames of 8-bit indexed pixels
// with their own palette, delay and optional transparent index.
namespace qx::platform::gif {

struct Frame {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> palette; // 0xAARRGGBB, at most 256 entries
    std::vector<std::uint8_t> indices; // width x height
    int delay = 2; // hundredths of a second
    int transparentIndex = -1; // -1 for none
};

class Writer {
public:
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A GIF of `width` x `height` that loops for ever, written to `fd` from
    // its current offset. The writer owns `fd` from the call on (closed by
    // close(), when destroyed, or at once when creation fails). Errors are
    // Win32 numbers.
    static std::unique_ptr<Writer> create(int fd, int width, int height, ErrorCode* error);

    // Each frame is left in place (disposal 1) when the next one is drawn.
    ErrorCode add(const Frame& frame);
    // Writes the trailer; the file is complete after it.
    ErrorCode close();

private:
    Writer();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform::gif
