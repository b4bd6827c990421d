#pragma once

#include "capture/recording/under_panel_fill.h"
#include "capture/recording/worker_protocol.h"

#include "qx/platform/grab.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace qx::capture::recording {

// Hands over the current picture of the recorded region: rows of width x 4
// bytes, BGR and a fourth byte of no meaning, owned by the source and valid
// until the next call.
class Source {
public:
    virtual ~Source() = default;
    // The current picture, or null while there has never been one.
    virtual const std::uint8_t* nextFrame() = 0;
    // The pointer's position on the desktop; false when unknown.
    virtual bool pointerPosition(int* x, int* y) const = 0;
    // The pictures already hold the mouse pointer.
    bool pointerInFrames = false;
};

// Copies of the region from the X server, taken into the grabber's own
// buffer (shared memory when the server has it) and handed over from there,
// with the pointer drawn in when the recording shows it without a trail and
// the places of the recording's own windows filled from the windows under them.
class ScreenSource : public Source {
public:
    // `display`: the monitor that holds the region; the recording fails
    // when it goes away or changes size.
    ScreenSource(const Options& options, const QRect& region, const platform::grab::Rect& display);
    const std::uint8_t* nextFrame() override;
    bool pointerPosition(int* x, int* y) const override;
    bool sharedMemory() const { return grabber_->sharedMemory(); }

private:
    std::unique_ptr<UnderPanelFill> underPanel_; // called by the grabber, which goes first
    std::unique_ptr<platform::grab::RegionGrabber> grabber_;
    const std::uint8_t* last_ = nullptr; // the grabber's buffer after its last copy
    platform::grab::Rect display_;
    std::chrono::steady_clock::time_point displayChecked_;
};

// Throws Failure when no monitor of `monitors` is `display` any more: "display
// size changed" for one at the same place with another size, else the text
// that the display was disconnected.
void checkDisplay(const platform::grab::Rect& display, const std::vector<platform::grab::Rect>& monitors);

// The source for a recording; writes its label. Throws Failure when the
// region has no monitor or crosses monitors.
std::unique_ptr<Source> openSource(const Options& options, QString* label);

} // namespace qx::capture::recording
