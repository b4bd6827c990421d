#pragma once

#include "capture/recording/recent_events.h"

#include <QString>

#include <array>
#include <cstdint>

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

// Key display modes: 0 off, 1 shortcuts, 2 all.
int parseKeyDisplay(const QString& text);
QString keyDisplayText(int mode);

// Modifier bits: Ctrl 1, Shift 2, Alt 4, Win 8, AltGr 16.
constexpr std::uint8_t shortcutModifiers = 0xD;
// The modifier bit of a virtual key (AltGr is key 7); 0 for other keys.
std::uint8_t modifierBit(unsigned key);
bool isMouseButton(unsigned key);
// Keys shown in shortcut mode without Ctrl, Alt or Win.
bool isSpecialKey(unsigned key);
// Whether a key event is shown in a key display mode (0 shows mouse buttons only).
bool passesKeyFilter(int mode, unsigned key, std::uint8_t modifiers);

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

// The recent key and mouse-button events; the 64 newest are kept between two snapshots.
using KeyStream = RecentEvents<KeyEvent, 64>;
using KeyBatch = KeyStream::Batch;

} // namespace qx::capture::recording
