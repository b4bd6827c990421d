#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <mutex>

namespace qx::capture::keycaps {

// One of the program's own hotkeys (Ctrl 1, Shift 2, Alt 4, Win 8).
struct Hotkey {
    std::uint8_t modifiers = 0;
    std::uint16_t key = 0;
    bool operator==(const Hotkey&) const = default;
};

// The six places of the key caps, in table order.
int parseKeyPlace(const QString& text);
QString keyPlaceText(int place);

} // namespace qx::capture::keycaps

namespace qx::capture::recording {

struct KeyEvent {
    std::int64_t time = 0; // clockNow ticks
    std::uint16_t key = 0; // virtual-key code; mouse buttons 1, 2, 4, 5, 6; AltGr 7
    std::uint8_t modifiers = 0;
    bool down = true;
    bool repeat = false;
    bool shown = true;
    std::uint16_t oemChar = 0;
    std::array<char16_t, 2> text{};
};

struct KeyBatch {
    std::array<KeyEvent, 64> events{};
    int count = 0;
};

// The recent key and mouse-button events, oldest first; the 64 newest are
// kept between two snapshots.
class KeyStream {
public:
    void add(const KeyEvent& event);
    // Empties the queue; events stamped before `time` are dropped from now on.
    void start(std::int64_t time);
    KeyBatch snapshot();

private:
    std::mutex mutex_;
    KeyBatch pending_;
    std::int64_t startTime_ = 0;
};

} // namespace qx::capture::recording
