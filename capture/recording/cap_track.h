#pragma once

#include "capture/recording/key_caps.h"
#include "capture/recording/key_stream.h"

#include <cstdint>
#include <vector>

namespace qx::capture::keycaps {

// Turns key and mouse-button events (at recording times) into the few caps
// shown at a moment: which presses show in each mode, modifiers joined to
// their key, repeat counts, typed text, modifier taps and expiry.
class CapTrack {
public:
    struct Settings {
        std::uint8_t mode = 0; // 0 off, 1 shortcuts, 2 all
        bool mouse = false;
        Words words;
        std::vector<Hotkey> hotkeys;
        std::int64_t doubleTap = 5'000'000;
    };

    explicit CapTrack(Settings settings);

    void feed(const recording::KeyEvent& event);
    // Removes the caps whose time is up.
    void expire(std::int64_t now);
    void clear();

    const std::vector<Cap>& caps() const { return caps_; }
    std::uint64_t revision() const { return revision_; }

private:
    struct Pending {
        std::uint8_t bits = 0;
        bool consumed = false;
        std::int64_t time = 0;
    };
    struct Tap {
        std::uint8_t bits = 0;
        std::int64_t time = 0;
    };

    const Settings settings_;
    std::vector<Cap> caps_;
    std::uint64_t revision_ = 0;
    Pending pending_;
    Tap lastTap_;

    void push(const QStringList& parts, std::int64_t time, int n);
    void showTap(std::uint8_t bits, std::int64_t time);
    void appendText(const char16_t* units, int count, std::int64_t time);
    void consumePending();
    // The last cap when it is a key cap with these parts, pressed within the merge window.
    Cap* mergeable(const QStringList& parts, std::int64_t time);
    void addCap(Cap cap);
};

} // namespace qx::capture::keycaps
