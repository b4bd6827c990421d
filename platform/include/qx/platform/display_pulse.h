#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The frame clock of the X server through the Present extension: each wait
// returns at the next vertical blank (the next frame the server presents) of
// one monitor or of the whole screen.
namespace qx::platform::pulse {

// Results in the NTSTATUS numbers of the display kernel calls they stand for.
using Status = std::uint32_t;
inline constexpr Status success = 0;
inline constexpr Status timeout = 0x00000102; // no blank within the wait
inline constexpr Status invalidParameter = 0xC000000D; // no monitor of that name
inline constexpr Status notSupported = 0xC00000BB; // the server has no Present extension
inline constexpr Status deviceRemoved = 0xC00002B6; // no display, or its connection broke

class FrameClock {
public:
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // The clock of the RandR monitor named `monitor` on the display named by
    // DISPLAY; of the whole screen when `monitor` is empty. Null with the
    // failure in `*status`.
    static std::unique_ptr<FrameClock> open(const std::string& monitor, Status* status);

    // Waits up to timeoutMs for the next blank. After a timeout the next wait
    // goes on waiting for the same blank. A failure other than a timeout is
    // final for this clock.
    Status wait(int timeoutMs);

private:
    FrameClock();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform::pulse
