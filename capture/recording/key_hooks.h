#pragma once

#include "capture/recording/key_stream.h"

#include "qx/platform/input_events.h"

#include <QRect>

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>

namespace qx::capture::keycaps {

// The modifier keys held, from the key events seen (left and right told
// apart), and which presses are auto-repeats.
class ModifierTracker {
public:
    struct Classified {
        std::uint16_t key = 0; // the virtual key; 7 for a right Alt acting as AltGr
        std::uint8_t modifiers = 0; // held before this event
        bool repeat = false;
    };

    // `altGr`: the right Alt acts as AltGr in the layout. `millis`: the event's time stamp.
    Classified onKey(unsigned virtualKey, bool down, bool altGr, std::uint32_t millis);
    std::uint8_t modifiers() const;

private:
    std::bitset<256> down_;
    std::array<std::uint32_t, 256> pressedAt_{};
    bool altGr_ = false;
};

// Whether an event is left out whatever the mode: no key, a key the system
// never sends from a keyboard, or input the program injected itself.
bool isIgnoredInput(unsigned virtualKey, bool ownInjection);

// Catches the keys and mouse buttons pressed in other programs while a
// recording shows them, filters them by the key display mode and queues them.
class KeyHooks {
public:
    // `mode` 0 catches mouse buttons only; `controlWindow` is the recording
    // panel's X window (0 for none): clicks on it are not shown.
    KeyHooks(int mode, const QRect& region, std::uint32_t controlWindow, std::shared_ptr<recording::KeyStream> stream);
    ~KeyHooks();
    KeyHooks(const KeyHooks&) = delete;
    KeyHooks& operator=(const KeyHooks&) = delete;

    // The input could not be watched: the recording must not start.
    bool failed() const { return listener_ == nullptr; }
    // While paused nothing is caught.
    void setPaused(bool paused) { paused_ = paused; }

private:
    const int mode_;
    const QRect region_;
    const std::uint32_t controlWindow_;
    const std::shared_ptr<recording::KeyStream> stream_;
    std::atomic<bool> paused_{false};
    ModifierTracker tracker_;
    std::unique_ptr<platform::input::RawInputListener> listener_;
    std::atomic<platform::input::RawInputListener*> active_{nullptr};

    void onEvent(const platform::input::RawEvent& event);
    void onKeyboard(const platform::input::RawEvent& event, platform::input::RawInputListener& listener);
    void onButton(const platform::input::RawEvent& event, platform::input::RawInputListener& listener);
};

} // namespace qx::capture::keycaps
