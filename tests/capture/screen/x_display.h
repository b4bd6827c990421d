#pragma once

// The test's own X server seen through plain xcb: a painted root and windows
// with the properties clients and window managers set.

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QRect>
#include <QtGui/qrgb.h>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace screen_test {

// An X server of the test program's own: concurrent xvfb-run -a calls can
// share one server, and these tests paint and read the whole screen.
class PrivateServer : public ::testing::Environment {
public:
    // Xvfb picks a free display itself, from :0 up; with `farDisplay` it
    // takes one far above those that the other tests' servers get, so no
    // other server takes its number after it ended.
    explicit PrivateServer(bool farDisplay = false)
        : farDisplay_(farDisplay)
    {
    }

    void SetUp() override
    {
        std::string number;
        for (int attempt = 0; number.empty() && attempt < (farDisplay_ ? 50 : 1); ++attempt)
            number = start(farDisplay_ ? 700 + (getpid() + attempt * 7) % 250 : -1);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    // Holds the server still (SIGSTOP) or lets it go on (SIGCONT): a display
    // that answers nothing for a while.
    static void freeze(bool frozen)
    {
        if (running_ > 0)
            kill(running_, frozen ? SIGSTOP : SIGCONT);
    }

    void TearDown() override { end(); }

    // Ends the server: a display that went away.
    static void end()
    {
        if (running_ > 0) {
            kill(running_, SIGCONT);
            kill(running_, SIGTERM);
            waitpid(running_, nullptr, 0);
            running_ = 0;
        }
    }

private:
    // The display number once the server listens; empty when it did not start.
    static std::string start(int display)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1080x24",
            "-nolisten", "tcp", "-noreset"};
        if (display >= 0)
            args.insert(args.begin() + 1, ":" + std::to_string(display));
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::string number;
        if (posix_spawnp(&running_, "Xvfb", nullptr, nullptr, argv.data(), environ) == 0) {
            close(fds[1]);
            char c = 0;
            while (read(fds[0], &c, 1) == 1 && c != '\n')
                number += c;
        } else {
            close(fds[1]);
        }
        close(fds[0]);
        if (number.empty() && running_ > 0) {
            waitpid(running_, nullptr, 0);
            running_ = 0;
        }
        return number;
    }

    bool farDisplay_;
    static inline pid_t running_ = 0;
};

class XDisplay {
public:
    XDisplay()
        : c_(xcb_connect(nullptr, nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~XDisplay() { xcb_disconnect(c_); }

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return screen_->root; }
    QRect screenRect() const { return QRect(0, 0, screen_->width_in_pixels, screen_->height_in_pixels); }

    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_atom_t atom(const char* name)
    {
        auto* reply
            = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    // Paints the root's background with solid rectangles.
    void paintRoot(const std::vector<std::pair<QRect, QRgb>>& areas)
    {
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        xcb_create_pixmap(c_, screen_->root_depth, pixmap, root(), screen_->width_in_pixels, screen_->height_in_pixels);
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, pixmap, 0, nullptr);
        for (const auto& [r, color] : areas) {
            const std::uint32_t pixel = color & 0xFFFFFF;
            xcb_change_gc(c_, gc, XCB_GC_FOREGROUND, &pixel);
            const xcb_rectangle_t rect{
                std::int16_t(r.x()), std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height())};
            xcb_poly_fill_rectangle(c_, pixmap, gc, 1, &rect);
        }
        xcb_change_window_attributes(c_, root(), XCB_CW_BACK_PIXMAP, &pixmap);
        xcb_clear_area(c_, 0, root(), 0, 0, 0, 0);
        xcb_free_gc(c_, gc);
        xcb_free_pixmap(c_, pixmap);
        sync();
    }

    xcb_window_t window(const QRect& r, xcb_window_t parent = 0, const std::string& classes = {})
    {
        const xcb_window_t w = xcb_generate_id(c_);
        const std::uint32_t background = 0x808080;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, parent ? parent : root(), std::int16_t(r.x()),
            std::int16_t(r.y()), std::uint16_t(r.width()), std::uint16_t(r.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen_->root_visual, XCB_CW_BACK_PIXEL, &background);
        if (!classes.empty())
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                std::uint32_t(classes.size()), classes.data());
        xcb_map_window(c_, w);
        sync();
        return w;
    }

    // Adds the RandR monitor `name` (or changes it). With `takeOutput` it
    // takes over the screen's only output, which drops the server's own
    // monitor of the whole screen. Sent by hand: libxcb counts the length of
    // a SetMonitor with outputs wrong.
    void setMonitor(const char* name, const QRect& r, bool takeOutput)
    {
        std::free(xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 6), nullptr));
        xcb_randr_output_t output = 0;
        if (takeOutput) {
            auto* res = xcb_randr_get_screen_resources_current_reply(
                c_, xcb_randr_get_screen_resources_current(c_, root()), nullptr);
            ASSERT_TRUE(res && res->num_outputs > 0);
            output = xcb_randr_get_screen_resources_current_outputs(res)[0];
            std::free(res);
        }
        struct {
            xcb_randr_set_monitor_request_t header;
            xcb_randr_monitor_info_t monitor;
            xcb_randr_output_t output;
        } request{};
        request.header.window = root();
        request.monitor.name = atom(name);
        request.monitor.x = std::int16_t(r.x());
        request.monitor.y = std::int16_t(r.y());
        request.monitor.width = std::uint16_t(r.width());
        request.monitor.height = std::uint16_t(r.height());
        request.monitor.width_in_millimeters = std::uint32_t(r.width() / 4);
        request.monitor.height_in_millimeters = std::uint32_t(r.height() / 4);
        request.monitor.nOutput = takeOutput ? 1 : 0;
        request.output = output;
        iovec parts[3];
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request.header + sizeof request.monitor + (takeOutput ? sizeof output : 0);
        xcb_protocol_request_t kind{1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 0};
        const xcb_void_cookie_t cookie{xcb_send_request(c_, XCB_REQUEST_CHECKED, parts + 2, &kind)};
        xcb_generic_error_t* error = xcb_request_check(c_, cookie);
        EXPECT_EQ(error, nullptr) << "SetMonitor failed";
        std::free(error);
    }

    void deleteMonitor(const char* name)
    {
        std::free(xcb_request_check(c_, xcb_randr_delete_monitor_checked(c_, root(), atom(name))));
    }

    void setProperty(xcb_window_t w, const char* property, xcb_atom_t type, const std::vector<std::uint32_t>& values)
    {
        xcb_change_property(
            c_, XCB_PROP_MODE_REPLACE, w, atom(property), type, 32, std::uint32_t(values.size()), values.data());
        sync();
    }

    void setText(xcb_window_t w, xcb_atom_t property, const std::string& text)
    {
        xcb_change_property(
            c_, XCB_PROP_MODE_REPLACE, w, property, XCB_ATOM_STRING, 8, std::uint32_t(text.size()), text.data());
        sync();
    }

    void deleteProperty(xcb_window_t w, const char* property)
    {
        xcb_delete_property(c_, w, atom(property));
        sync();
    }

    void destroy(xcb_window_t w)
    {
        xcb_destroy_window(c_, w);
        sync();
    }

    std::vector<std::uint32_t> cardinals(xcb_window_t w, const char* property)
    {
        auto* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, w, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        std::vector<std::uint32_t> values;
        if (reply && reply->format == 32) {
            auto* v = static_cast<std::uint32_t*>(xcb_get_property_value(reply));
            values.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return values;
    }

private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
};

} // namespace screen_test
