/*
 * Puts a page window on the X server and plays the program that owns it. The constructor creates
 * and maps the window, draws it once and then starts a thread; from there on that thread alone
 * reads events and draws. Each wheel notch moves offset_, redraws, and only then raises notches_,
 * which waitForNotches watches from the test's thread. The mutex guards those two numbers and has
 * to be released before draw, which takes it again through offset().
 */
#include "scrolling_window.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

ScrollingWindow::ScrollingWindow(int x, int y, int pageRows, int step, bool claimOwnProcess)
    : page_(pageRows)
    , step_(step)
{
    connection_ = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    // The values must follow the order of the mask's bits, back pixel before event mask. Structure
    // events are asked for because the wait below needs the map notice.
    const std::uint32_t values[] = {
        screen->black_pixel, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, static_cast<std::int16_t>(x),
        static_cast<std::int16_t>(y), SyntheticPage::width, SyntheticPage::viewHeight, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // WM_CLASS holds two strings, instance and class, each ended by a zero byte; sizeof gives 12
    // bytes, the final zero included.
    const char className[] = "pager\0Pager";
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
        sizeof(className), className);
    // A page of another program names another process: without the property
    // the server would tell this test's own.
    auto* reply = xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, 11, "_NET_WM_PID"), nullptr);
    const std::uint32_t pid = static_cast<std::uint32_t>(claimOwnProcess ? getpid() : getppid());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, reply->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    std::free(reply);
    gc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc_, window_, 0, nullptr);
    backBuffer_ = xcb_generate_id(connection_);
    xcb_create_pixmap(
        connection_, screen->root_depth, backBuffer_, window_, SyntheticPage::width, SyntheticPage::viewHeight);
    xcb_map_window(connection_, window_);
    // Requests sit in a buffer until flushed, and xcb_poll_for_event does not flush, so without
    // this the map notice might not come before the deadline.
    xcb_flush(connection_);
    // Mapped and drawn before the test looks at the screen (a generous bound).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (bool mapped = false; !mapped && std::chrono::steady_clock::now() < deadline;) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) {
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&fd, 1, 50);
            continue;
        }
        mapped = (event->response_type & 0x7F) == XCB_MAP_NOTIFY;
        std::free(event);
    }
    draw();
    thread_ = std::thread([this] { serve(); });
}

ScrollingWindow::~ScrollingWindow()
{
    // An idle serve looks at the flag about every 50 ms. The thread has to end before the
    // connection it uses is closed; the server then frees the window, pixmap and graphics context.
    stop_ = true;
    thread_.join();
    xcb_disconnect(connection_);
}

int ScrollingWindow::offset() const
{
    std::lock_guard lock(mutex_);
    return offset_;
}

bool ScrollingWindow::waitForNotches(int count)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return notches_ >= count; });
}

void ScrollingWindow::draw()
{
    // The bands go to a back buffer and the window gets it in one request,
    // so a grab of the screen never sees a frame half drawn.
    const QImage frame = page_.frame(offset());
    constexpr int band = 32;
    for (int top = 0; top < frame.height(); top += band) {
        const int rows = std::min(band, frame.height() - top);
        // The depth of 24 has to equal that of the pixmap, which is the root's, or the server
        // refuses the image.
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, backBuffer_, gc_,
            static_cast<std::uint16_t>(frame.width()), static_cast<std::uint16_t>(rows), 0,
            static_cast<std::int16_t>(top), 0, 24, static_cast<std::uint32_t>(rows * frame.bytesPerLine()),
            frame.constScanLine(top));
    }
    xcb_copy_area(connection_, backBuffer_, window_, gc_, 0, 0, 0, 0, static_cast<std::uint16_t>(frame.width()),
        static_cast<std::uint16_t>(frame.height()));
    // A round trip: the server has drawn it when this returns.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

void ScrollingWindow::serve()
{
    while (!stop_) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection_);
        if (!event) {
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            poll(&fd, 1, 50);
            continue;
        }
        // Events sent by another client carry the top bit; masking it off lets posted wheel
        // notches pass like injected ones.
        const std::uint8_t type = event->response_type & 0x7F;
        if (type == XCB_EXPOSE) {
            draw();
        } else if (type == XCB_BUTTON_PRESS) {
            const std::uint8_t button = reinterpret_cast<xcb_button_press_event_t*>(event)->detail;
            if (button == 4 || button == 5) {
                {
                    std::lock_guard lock(mutex_);
                    // A notch at either end leaves the offset at 0 or `limit` but is still drawn
                    // and counted. The page needs at least contentRows rows, as clamp wants a
                    // limit not below 0.
                    const int limit = page_.rows() - SyntheticPage::contentRows;
                    offset_ = std::clamp(offset_ + (button == 5 ? step_ : -step_), 0, limit);
                }
                draw();
                {
                    std::lock_guard lock(mutex_);
                    ++notches_;
                }
                changed_.notify_all();
            }
        }
        std::free(event);
    }
}
