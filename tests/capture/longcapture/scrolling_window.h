#pragma once

#include "synthetic_page.h"

#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// A window of the test's own that shows a long generated page and scrolls it
// by `step` rows a wheel notch (buttons 4 and 5, injected or sent), on a
// connection and a thread of its own.
class ScrollingWindow {
public:
    ScrollingWindow(int x, int y, int pageRows, int step, bool claimOwnProcess = false);
    ~ScrollingWindow();

    xcb_window_t id() const { return window_; }
    const SyntheticPage& page() const { return page_; }
    int offset() const;
    // Waits until `count` wheel notches were handled and drawn; false after a generous bound.
    bool waitForNotches(int count);

private:
    void serve();
    void draw();

    SyntheticPage page_;
    int step_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_gcontext_t gc_ = 0;
    xcb_pixmap_t backBuffer_ = 0;
    std::thread thread_;
    std::atomic_bool stop_{false};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int offset_ = 0;
    int notches_ = 0;
};
