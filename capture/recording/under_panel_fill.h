#pragma once

#include "qx/platform/grab.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qx::platform {
class WindowMirror;
}

namespace qx::capture::recording {

// Fills the places of the recording's own windows (the panel and its tips)
// in each picture with what the windows under them show, read through the
// Composite extension while those windows stay on the screen: the recording
// shows the desktop there as if the panel were not on it. What no window
// covers, or what cannot be read (no Composite extension), keeps the
// grabber's flat grey.
class UnderPanelFill {
public:
    explicit UnderPanelFill(platform::grab::RegionGrabber& grabber);
    ~UnderPanelFill();
    UnderPanelFill(const UnderPanelFill&) = delete;
    UnderPanelFill& operator=(const UnderPanelFill&) = delete;

    // The grabber's fill of the kept-out places.
    void fill(std::uint8_t* bgra, const platform::grab::Rect& region, const std::vector<platform::grab::Rect>& places);

private:
    platform::WindowMirror* mirrorOf(std::uint32_t window);

    platform::grab::RegionGrabber& grabber_;
    // The windows read so far; null for one that cannot be read.
    std::map<std::uint32_t, std::unique_ptr<platform::WindowMirror>> mirrors_;
    std::vector<std::uint8_t> piece_;
};

} // namespace qx::capture::recording
