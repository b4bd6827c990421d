#pragma once

#include "qx/platform/errors.h"
#include "qx/platform/screen.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Pictures of the screen from the X server: the monitors, and copies of one
// region of the desktop in 32-bit BGRA with opaque pixels.
namespace qx::platform::grab {

using Rect = screen::Rect;

// The rectangles of screen::monitors().
std::vector<Rect> monitors();

class RegionGrabber {
public:
    ~RegionGrabber();
    RegionGrabber(const RegionGrabber&) = delete;
    RegionGrabber& operator=(const RegionGrabber&) = delete;

    // A grabber of `region`. With `drawPointer` the mouse pointer is drawn
    // into every copy (X images never hold it). Copies travel through MIT-SHM
    // shared memory when the server offers it and `sharedMemory` is set, else
    // as plain GetImage replies. Errors: invalidHandle without a display,
    // notEnoughMemory when no copy buffer can be made.
    static std::unique_ptr<RegionGrabber> open(
        const Rect& region, bool drawPointer, ErrorCode* error, bool sharedMemory = true);

    // What fills the places of the kept-out windows in a copy, after they
    // were made flat grey: the copy (rows of the region's width x 4 bytes),
    // the region and the places on the desktop, each inside the region.
    using KeptOutFill = std::function<void(std::uint8_t* bgra, const Rect& region, const std::vector<Rect>& places)>;

    // Keeps `window` (an X window id; 0 for none) out of every copy: its
    // top-level window and the override-redirect windows transient for it
    // are filled with a flat grey wherever they are at the time of the copy,
    // while they stay on the screen, and then with `fill` when it is given.
    void keepOut(std::uint32_t window, KeptOutFill fill = {});

    // A top-level window on the screen: its outer rectangle on the desktop
    // and its depth (32: its pixels carry premultiplied alpha).
    struct Shown {
        std::uint32_t window = 0;
        Rect rect;
        int depth = 24;
    };
    // The viewable top-level windows that lie over `area`, bottom to top,
    // without the kept-out ones.
    std::vector<Shown> windowsOver(const Rect& area);

    // Copies the region into `bgra` (width x height x 4 bytes, rows of
    // width x 4). False when the server refused the copy.
    bool grab(std::uint8_t* bgra);

    // The same copy without copying it out: into the grabber's own buffer,
    // which holds it until the next call. Rows of width x 4 bytes, BGR with
    // the fourth byte left as the server sent it. With shared memory the
    // server writes straight into the buffer. Null when the server refused
    // the copy; the buffer keeps its earlier picture then.
    const std::uint8_t* grabInPlace();

    // Shared memory carries the pictures (else each one is sent over the socket).
    bool sharedMemory() const;
    // The pointer's position in desktop pixels; false without one.
    bool pointerPosition(int* x, int* y) const;
    // Gives the shared memory of the copies back; the next copy makes it
    // again. For a grabber whose copies are seconds apart.
    void releaseBuffer();

private:
    RegionGrabber();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform::grab
