#pragma once

#include "capture/recording/click_stream.h"

#include "qx/platform/input_events.h"

#include <atomic>
#include <memory>

namespace qx::capture::recording {

// Feeds a click stream with the left and right button presses of the whole
// display, whichever program has the focus (raw input events).
class RawClickWindow {
public:
    explicit RawClickWindow(std::shared_ptr<ClickStream> stream);
    ~RawClickWindow();
    RawClickWindow(const RawClickWindow&) = delete;
    RawClickWindow& operator=(const RawClickWindow&) = delete;

    // Raw input is being received; without it the clicks cannot be shown.
    bool registered() const { return listener_ != nullptr; }

private:
    std::shared_ptr<ClickStream> stream_;
    std::unique_ptr<platform::input::RawInputListener> listener_;
    std::atomic<platform::input::RawInputListener*> active_{nullptr}; // set once listening

    void onEvent(const platform::input::RawEvent& event);
};

} // namespace qx::capture::recording
