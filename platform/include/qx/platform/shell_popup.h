#pragma once

#include "qx/platform/errors.h"
#include "qx/platform/window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The X11 forms of a desktop shell's pop-ups, shown by a client of their own
// on the display: a menu that holds the keyboard and the pointer while it is
// up, and a full-screen view that does the same over a whole monitor. Both
// stand outside the window manager (override-redirect) and close on Escape,
// as the shell's own do.
namespace qx::platform {

class ShellPopup {
public:
    enum class Kind {
        Menu, // a search menu: typed letters are kept
        View, // a full-screen view of the desktop's windows
    };

    // Maps the pop-up over `rect` (root pixels), takes the input focus and
    // grabs the keyboard and the pointer. Errors: invalidHandle without a
    // display, busy when another client holds the keyboard for 1 s.
    static std::unique_ptr<ShellPopup> open(Kind kind, const WindowRect& rect, ErrorCode* error);
    ~ShellPopup(); // closes it when it is still up
    ShellPopup(const ShellPopup&) = delete;
    ShellPopup& operator=(const ShellPopup&) = delete;

    WindowId window() const;
    // Mapped and holding its grabs; false once Escape or close() closed it.
    bool shown() const;
    // The letters typed into it while it was up, as their keysyms' Latin-1 characters.
    std::string typed() const;
    // An Escape came while Control was held (the desktop's "open the menu" key).
    bool controlEscapeSeen() const;
    void close();

private:
    ShellPopup();
    struct State;
    std::unique_ptr<State> state_;
};

// The keycode that types `keysym` at its first level in the current mapping;
// empty without a display or when no key has it.
std::optional<std::uint8_t> keycodeOfKeysym(std::uint32_t keysym);

} // namespace qx::platform
