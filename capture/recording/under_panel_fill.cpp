/*
 * Paints the contents of windows into chosen places of a BGRA picture. fill() asks the grabber
 * which windows lie over each place, reads the overlap from each window's mirror, and copies or
 * blends it into the caller's buffer. Mirrors last from one call to the next, but a window not met
 * in a call loses its mirror, so each call needs the full list of places.
 */
#include "capture/recording/under_panel_fill.h"

#include "qx/platform/window_mirror.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace qx::capture::recording {

UnderPanelFill::UnderPanelFill(platform::grab::RegionGrabber& grabber)
    : grabber_(grabber)
{
}

UnderPanelFill::~UnderPanelFill() = default;

platform::WindowMirror* UnderPanelFill::mirrorOf(std::uint32_t window)
{
    auto found = mirrors_.find(window);
    // A null mirror is stored as well, so follow() is not repeated for that window while it stays
    // in view.
    if (found == mirrors_.end())
        found = mirrors_.emplace(window, platform::WindowMirror::follow(window)).first;
    return found->second.get();
}

void UnderPanelFill::fill(
    std::uint8_t* bgra, const platform::grab::Rect& region, const std::vector<platform::grab::Rect>& places)
{
    std::set<std::uint32_t> seen;
    for (const platform::grab::Rect& place : places) {
        // Bottom to top, as the screen stacks them; translucent windows over what is under them.
        for (const platform::grab::RegionGrabber::Shown& window : grabber_.windowsOver(place)) {
            // Noted before the skips below, so a failed read does not cost the window its mirror.
            seen.insert(window.window);
            const platform::grab::Rect area = place.intersected(window.rect);
            platform::WindowMirror* mirror = mirrorOf(window.window);
            if (area.isEmpty() || !mirror)
                continue;
            const bool translucent = window.depth == 32;
            piece_.resize(static_cast<std::size_t>(area.width) * area.height * 4);
            if (!mirror->readArea({area.x, area.y, area.width, area.height}, piece_.data(), !translucent))
                continue;
            for (int y = 0; y < area.height; ++y) {
                const std::uint8_t* from = piece_.data() + static_cast<std::size_t>(y) * area.width * 4;
                // Rows of `bgra` are packed at region.width pixels, and places must lie within
                // `region`. With the region at (100, 50), 800 wide, an area at (110, 52) starts at
                // byte (2 * 800 + 10) * 4 = 6440.
                std::uint8_t* to
                    = bgra + (static_cast<std::size_t>(area.y - region.y + y) * region.width + (area.x - region.x)) * 4;
                if (!translucent) {
                    std::memcpy(to, from, static_cast<std::size_t>(area.width) * 4);
                    continue;
                }
                for (int x = 0; x < area.width; ++x, from += 4, to += 4) {
                    // The window's colours are already multiplied by alpha. Alpha 128, colour 100
                    // over 200 gives 100 + (200 * 127 + 127) / 255 = 200; 127 rounds the division,
                    // and the target's fourth byte stays.
                    const unsigned rest = 255u - from[3];
                    for (int c = 0; c < 3; ++c)
                        to[c] = static_cast<std::uint8_t>(std::min(255u, from[c] + (to[c] * rest + 127) / 255));
                }
            }
        }
    }
    // Windows that went or moved away are let go.
    std::erase_if(mirrors_, [&seen](const auto& entry) { return !seen.contains(entry.first); });
}

} // namespace qx::capture::recording
