#pragma once

#include "qx/platform/window.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What stands in for display affinity, and where a program's own windows are
// when it copies the screen. X cannot leave a window out of screen pictures:
// the affinity a program gives one of its windows is kept on that window (the
// property _QUILLET_DISPLAY_AFFINITY) for the program's own frame sources and
// checks, which keep such windows out of their pictures themselves. Other
// programs' pictures of the screen still show the window.
namespace qx::platform {

namespace affinity {
constexpr std::uint32_t none = 0;
constexpr std::uint32_t monitor = 1; // shown black in the program's own pictures
constexpr std::uint32_t excludeFromCapture = 0x11; // left out of them
} // namespace affinity

// False without a display or when the window is gone.
bool setDisplayAffinity(WindowId window, std::uint32_t affinity);
// A window that was never given one reads none; nullopt when it cannot be read.
std::optional<std::uint32_t> displayAffinity(WindowId window);

// Asks the X server, on a connection of its own, where some windows are now.
class WindowPlaces {
public:
    struct Place {
        WindowId window = 0;
        // The rectangle of the window's top-level window (the manager's frame
        // when it has one), its border included, in root coordinates.
        WindowRect rect;
        bool viewable = false;
        std::uint32_t affinity = affinity::none;
    };

    // Null without a display.
    static std::unique_ptr<WindowPlaces> open();
    ~WindowPlaces();
    WindowPlaces(const WindowPlaces&) = delete;
    WindowPlaces& operator=(const WindowPlaces&) = delete;

    // One place for each window that still exists, in the order given.
    std::vector<Place> sample(const std::vector<WindowId>& windows);

private:
    WindowPlaces() = default;
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform
