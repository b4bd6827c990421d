#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>

namespace qx::platform::x11 {

// A MIT-SHM segment the X server copies images into, so that a picture does
// not travel over the socket. Works on the caller's connection.
class SharedImage {
public:
    explicit SharedImage(xcb_connection_t* connection)
        : connection_(connection)
    {
    }
    ~SharedImage();
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    // Makes room for `bytes`, keeping a larger segment; false when the
    // server has no MIT-SHM or no segment can be attached.
    bool reserve(std::size_t bytes);
    // Copies the drawable's rectangle as a Z pixmap of every plane into the
    // segment; false when the server refused it.
    bool get(xcb_drawable_t drawable, int x, int y, int width, int height);
    const std::uint8_t* data() const { return data_; }

private:
    void release();

    xcb_connection_t* connection_;
    std::uint32_t segment_ = 0;
    std::uint8_t* data_ = nullptr;
    std::size_t bytes_ = 0;
};

} // namespace qx::platform::x11
