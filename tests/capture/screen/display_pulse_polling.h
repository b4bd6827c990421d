#pragma once

#include "capture/screen/display_pulse.h"

#include <chrono>
#include <functional>
#include <thread>

namespace screen_test {

// Reads the pulse every 20 ms until a sample passes `done`, for at most 30 s;
// the last sample read.
inline qx::capture::DisplayPulse::Sample sampleUntil(
    qx::capture::DisplayPulse& pulse, const std::function<bool(const qx::capture::DisplayPulse::Sample&)>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    qx::capture::DisplayPulse::Sample sample = pulse.take();
    while (!done(sample) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sample = pulse.take();
    }
    return sample;
}

// True once the pulse shows frames of both sources coming: a reading, taken
// well after now, of gaps too short for no frame to have come since now.
inline bool framesCome(qx::capture::DisplayPulse& pulse)
{
    const auto since = std::chrono::steady_clock::now();
    const auto recent = [&](const qx::capture::DisplayPulse::Sample& s) {
        return std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(400) && s.vblankGapMs >= 0
            && s.vblankGapMs < 250 && s.dwmGapMs >= 0 && s.dwmGapMs < 250;
    };
    return recent(sampleUntil(pulse, recent));
}

} // namespace screen_test
