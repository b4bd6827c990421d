#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>
#include <string>

// Small top-level windows drawn over everything from a picture: never
// activated, optionally letting every click through to what lies below.
namespace qx::platform::surface {

struct Options {
    bool inputTransparent = false; // clicks pass through (empty input shape)
    bool topmost = true; // above normal windows, unmanaged
    std::string className; // WM_CLASS instance and class; empty keeps the program's
};

class Surface {
public:
    explicit Surface(const Options& options);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    // Place and size in desktop pixels.
    void setGeometry(const QRect& rect);
    // Premultiplied ARGB drawn 1:1 from the top-left; true alpha needs a compositor.
    void setPicture(const QImage& picture);
    void show(); // without taking the focus
    void hide();
    // The X window, 0 before the first show.
    std::uint32_t nativeId() const;

private:
    struct Window;
    std::unique_ptr<Window> window_;
};

} // namespace qx::platform::surface
