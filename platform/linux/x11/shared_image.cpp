/*
 * Keeps one shared memory segment, attached here and in the X server, for image copies. reserve()
 * must succeed before get() can copy, and data() then points at the pixels. The segment is reused
 * while it is large enough; growing it replaces the memory, so earlier data() pointers end there.
 */
#include "shared_image.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstdlib>

namespace qx::platform::x11 {

SharedImage::~SharedImage()
{
    release();
}

void SharedImage::release()
{
    if (segment_)
        xcb_shm_detach(connection_, segment_);
    if (data_)
        shmdt(data_);
    segment_ = 0;
    data_ = nullptr;
    bytes_ = 0;
}

bool SharedImage::reserve(std::size_t bytes)
{
    if (data_ && bytes <= bytes_)
        return true;
    // The old segment goes first, so a failed attempt to grow leaves none.
    release();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (!extension || !extension->present || bytes == 0)
        return false;
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return false;
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    const std::uint32_t segment = xcb_generate_id(connection_);
    // Waits for the server's verdict on the attach, so that it is known before the id is marked
    // for removal. The members are set only after both sides are attached.
    xcb_generic_error_t* failure = xcb_request_check(
        connection_, xcb_shm_attach_checked(connection_, segment, static_cast<std::uint32_t>(id), 0));
    // Marked for removal at once: it lives while both sides have it attached.
    shmctl(id, IPC_RMID, nullptr);
    if (failure) {
        std::free(failure);
        shmdt(address);
        return false;
    }
    segment_ = segment;
    data_ = static_cast<std::uint8_t*>(address);
    bytes_ = bytes;
    return true;
}

bool SharedImage::get(xcb_drawable_t drawable, int x, int y, int width, int height)
{
    // Counts four bytes per pixel, so 1920x1080 needs 8294400 bytes.
    if (!data_ || std::size_t(width) * std::size_t(height) * 4 > bytes_)
        return false;
    // The pixels go to the start of the segment; the reply carries only a description, and its
    // arrival means that the copy is done.
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(connection_,
        xcb_shm_get_image(connection_, drawable, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
            static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
            segment_, 0),
        nullptr);
    if (!reply)
        return false;
    std::free(reply);
    return true;
}

} // namespace qx::platform::x11
