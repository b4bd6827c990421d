#pragma once

#include <QSize>
#include <QString>

#include <span>

namespace qx::capture::recording {

// The software encoder's speed for one recording: x264's preset and threads.
struct EncoderSpeed {
    QString preset;
    int threads = 1;
};

// What a trial measured of one preset: CPU seconds a frame of the output size.
struct PresetCost {
    QString preset;
    double seconds = 0;
};

// The preset and threads for `fps` frames a second on `cores` cores, from the
// measured costs of the presets, fastest first: the slowest preset (the
// smallest file) whose encoding, reckoned at twice the measured cost as a
// busy screen costs more than the trial, and reading together take at most
// 40 % of the cores, leaving the rest to the desktop and the program being
// recorded; the fastest when none does. Enough threads that none is busy
// more than 45 % of the time at that reckoning, so that a slow moment is
// absorbed instead of losing frames; one thread, the cheapest, whenever that
// suffices.
EncoderSpeed chooseEncoderSpeed(std::span<const PresetCost> costs, double readSeconds, int fps, int cores);

// Measures this machine: a few frames of a scrolling page of the output's
// shape (at most 640 x 360) read and encoded with each preset, fastest first,
// until one no longer fits; then chooses as above for the cores this process
// may run on. Takes a few tens of milliseconds.
EncoderSpeed measureEncoderSpeed(QSize output, int fps, int quality);

} // namespace qx::capture::recording
