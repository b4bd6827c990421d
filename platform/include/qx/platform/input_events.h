#pragma once

#include "qx/platform/errors.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// Raw mouse-button and key events of the whole X display (XInput2 raw
// events on the root window), seen whichever window has the focus, with the
// facts a listener needs about the moment: pointer, buttons, keyboard layout
// and the active window.
namespace qx::platform::input {

struct RawEvent {
    enum class Kind : std::uint8_t { ButtonPress, ButtonRelease, KeyPress, KeyRelease };
    Kind kind = Kind::ButtonPress;
    // X button (1 left, 2 middle, 3 right, 4..7 wheel, 8 back, 9 forward) or X keycode.
    std::uint32_t detail = 0;
    std::uint32_t time = 0; // X server milliseconds (CLOCK_MONOTONIC)
};

class RawInputListener {
public:
    using Handler = std::function<void(const RawEvent&)>;

    ~RawInputListener(); // stops the listening thread
    RawInputListener(const RawInputListener&) = delete;
    RawInputListener& operator=(const RawInputListener&) = delete;

    // Listens for buttons and, with `keys`, for keys; `handler` runs on the
    // listener's own thread. Errors: invalidHandle without a display,
    // notSupported without XInput 2.2.
    static std::unique_ptr<RawInputListener> open(bool keys, Handler handler, ErrorCode* error);

    // The rest may be called from the handler (and from any one thread at a time).
    // The pointer's position in desktop pixels.
    bool pointer(int* x, int* y);
    // Whether the primary and secondary buttons are swapped (left-handed mapping).
    bool buttonsSwapped();
    // The process id of the active window (_NET_ACTIVE_WINDOW, _NET_WM_PID); 0 when unknown.
    std::uint32_t activeWindowProcess();
    // The process id of the top-level window under the pointer; 0 when unknown.
    std::uint32_t processUnderPointer();
    // Whether `window` is viewable and its rectangle on the desktop contains the point.
    bool windowContains(std::uint32_t window, int x, int y);
    // Whether the event is one the program noted as its own injection
    // (noteOwnInjection) after this listener opened; each note hides one event.
    bool isOwnInjection(const RawEvent& event);
    // The virtual key the current layout group gives the key: its Latin letter
    // or digit there (a German layout's key in the place of Y is VK_Z), else
    // the key's place. The layout is followed as it changes (setxkbmap, a
    // group switch).
    unsigned virtualKey(std::uint32_t keycode);
    // Whether the key acts as AltGr (ISO_Level3_Shift) in the current layout.
    bool isLevel3Shift(std::uint32_t keycode);
    bool capsLockOn();
    // The UTF-16 text the key types in the current layout group with Shift,
    // AltGr and Caps Lock as given (0 where none).
    std::array<char16_t, 2> keyText(std::uint32_t keycode, bool shift, bool altGr, bool capsLock);

private:
    RawInputListener();
    struct State;
    std::unique_ptr<State> state_;
};

// X server time now, in milliseconds, as event times carry it.
std::uint32_t serverMilliseconds();

// XTest cannot mark what it sends, so the program notes each key or button
// event it is about to inject; every listener of this process leaves out the
// first matching event within half a second of the note.
void noteOwnInjection(RawEvent::Kind kind, std::uint32_t detail);

} // namespace qx::platform::input
