#pragma once

// The test's own X server seen through plain xcb: a painted root and windows
// with the properties clients and window managers set.

#include <xcb/xcb.h>

#include <QRect>
#include <QtGui/qrgb.h>

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <string>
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
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{
            "Xvfb", "-displayfd", fd, "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ), 0);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = 0;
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
