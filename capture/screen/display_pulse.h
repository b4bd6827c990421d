#pragma once

// The longest gaps between the frames the display presents, measured on two
// threads of the pulse's own while a capture's overlay is up: one follows the
// vertical blanks of one monitor, the other the frames of the whole screen.
// A stall of the program and a display that stopped presenting so tell apart.

#include <QString>

#include <memory>

namespace qx::capture {

class DisplayPulse {
public:
    struct Sample {
        int vblankGapMs = -1; // -1: not measuring, or the source gave up
        int dwmGapMs = -1;
        QString error; // "0x" and the last failure's eight-digit status
    };

    struct State;

    DisplayPulse();
    ~DisplayPulse(); // stops
    DisplayPulse(const DisplayPulse&) = delete;
    DisplayPulse& operator=(const DisplayPulse&) = delete;

    // A fresh measurement of the monitor named `display`; the first start
    // makes the threads, later ones wake them.
    void start(const QString& display);
    // The threads park until the next start.
    void pause();
    // The threads end as soon as they wake.
    void stop();
    // The gaps since the last reading (each at least the time since that
    // source's last pulse); -1, -1 and no text while not measuring.
    Sample take();

    // Failed waits in a row after which the vertical-blank source gives up.
    static constexpr int maxFailures = 20;
    // Pause after a failed wait before the next try.
    static constexpr int retryMs = 50;

private:
    std::shared_ptr<State> state_;
};

} // namespace qx::capture
