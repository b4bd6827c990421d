/*
 * Copies a fixed region of the root window into BGRA pixels, again and again. open() connects and
 * sets up pointer and shared memory support; each grabInPlace() has the server write into the
 * shared segment, or takes an ordinary image reply when there is none, then paints over kept-out
 * windows and last draws the pointer. grab() is the same with a copy into the caller's buffer. The
 * State owns the connection and whichever buffer holds the picture.
 */
#include "qx/platform/grab.h"

#include "display_connection.h"
#include "kept_out_windows.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qx::platform::grab {

namespace {

xcb_screen_t* screenOf(xcb_connection_t* connection, int number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem; ++i, xcb_screen_next(&it)) {
        if (i == number)
            return it.data;
    }
    return nullptr;
}

// Draws a premultiplied ARGB pointer picture over opaque BGRA pixels.
void drawPointerPicture(
    std::uint8_t* bgra, int width, int height, const std::uint32_t* argb, int pw, int ph, int left, int top)
{
    for (int row = std::max(0, -top); row < ph && top + row < height; ++row) {
        std::uint8_t* line = bgra + static_cast<std::size_t>(top + row) * width * 4;
        for (int col = std::max(0, -left); col < pw && left + col < width; ++col) {
            const std::uint32_t p = argb[static_cast<std::size_t>(row) * pw + col];
            const unsigned a = p >> 24;
            if (!a)
                continue;
            std::uint8_t* d = line + static_cast<std::size_t>(left + col) * 4;
            // The source is premultiplied, so only the background is scaled, rounded by the 127.
            // With alpha 128, source 100 and background 200: 100 + (200 * 127 + 127) / 255 = 100 +
            // 100 = 200. The cap catches colours larger than their alpha allows.
            const unsigned inv = 255 - a;
            d[0] = static_cast<std::uint8_t>(std::min(255u, (p & 0xFF) + (d[0] * inv + 127) / 255));
            d[1] = static_cast<std::uint8_t>(std::min(255u, ((p >> 8) & 0xFF) + (d[1] * inv + 127) / 255));
            d[2] = static_cast<std::uint8_t>(std::min(255u, ((p >> 16) & 0xFF) + (d[2] * inv + 127) / 255));
        }
    }
}

} // namespace

std::vector<Rect> monitors()
{
    std::vector<Rect> result;
    for (const screen::Monitor& m : screen::monitors())
        result.push_back(m.rect);
    return result;
}

struct RegionGrabber::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    Rect region;
    bool drawPointer = false;
    bool xfixes = false;
    // Stays true after releaseBuffer(), which makes the next grab attach again; goes false once
    // attaching fails.
    bool sharedWanted = false; // copies go through shared memory
    xcb_shm_seg_t segment = 0;
    std::uint8_t* shared = nullptr;
    std::unique_ptr<KeptOutWindows> keptOut;
    RegionGrabber::KeptOutFill fillKeptOut;
    xcb_get_image_reply_t* held = nullptr; // the last picture without shared memory

    ~State()
    {
        std::free(held);
        // KeptOutWindows was given this connection, so it goes before the disconnect.
        keptOut.reset();
        if (segment)
            xcb_shm_detach(connection, segment);
        if (shared)
            shmdt(shared);
        if (connection)
            xcb_disconnect(connection);
    }

    bool attachSharedMemory()
    {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection, &xcb_shm_id);
        if (!ext || !ext->present)
            return false;
        const std::size_t bytes = static_cast<std::size_t>(region.width) * region.height * 4;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return false;
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        segment = xcb_generate_id(connection);
        // Waiting for the answer here means the removal mark below comes only after the server has
        // tried to attach, and a refusal, as from a server on another machine, ends in false.
        xcb_generic_error_t* failure = xcb_request_check(
            connection, xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 0));
        // Marked for removal at once: it lives while both sides have it attached.
        shmctl(id, IPC_RMID, nullptr);
        if (failure) {
            std::free(failure);
            shmdt(address);
            segment = 0;
            return false;
        }
        shared = static_cast<std::uint8_t*>(address);
        return true;
    }

    void detachSharedMemory()
    {
        if (segment)
            xcb_shm_detach(connection, segment);
        if (shared)
            shmdt(shared);
        segment = 0;
        shared = nullptr;
    }

    void overlayPointer(std::uint8_t* bgra)
    {
        if (!xfixes)
            return;
        xcb_xfixes_get_cursor_image_reply_t* image
            = xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr);
        if (!image)
            return;
        const std::uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(image);
        // The reported position is the hot spot in root coordinates. With it at x 500, a hot spot
        // 4 pixels into the picture and the region at 300, the picture starts at 500 - 4 - 300 =
        // 196.
        drawPointerPicture(bgra, region.width, region.height, argb, image->width, image->height,
            image->x - image->xhot - region.x, image->y - image->yhot - region.y);
        std::free(image);
    }
};

RegionGrabber::RegionGrabber()
    : state_(std::make_unique<State>())
{
}

RegionGrabber::~RegionGrabber() = default;

std::unique_ptr<RegionGrabber> RegionGrabber::open(
    const Rect& region, bool drawPointer, ErrorCode* errorOut, bool sharedMemory)
{
    auto fail = [&](ErrorCode code) {
        if (errorOut)
            *errorOut = code;
        return nullptr;
    };
    // The upper bound keeps the size within the 16-bit fields of the image requests.
    if (region.width < 1 || region.height < 1 || region.width > 32767 || region.height > 32767)
        return fail(error::invalidParameter);
    std::unique_ptr<RegionGrabber> grabber(new RegionGrabber);
    State& s = *grabber->state_;
    int screenNumber = 0;
    s.connection = x11::connect(&screenNumber);
    if (!s.connection)
        return fail(error::invalidHandle);
    xcb_screen_t* screen = screenOf(s.connection, screenNumber);
    if (!screen || screen->root_depth < 24)
        return fail(error::notSupported);
    s.root = screen->root;
    s.region = region;
    s.drawPointer = drawPointer;
    // A missing XFixes does not fail open(); grabs then come without the pointer.
    if (drawPointer) {
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(s.connection, &xcb_xfixes_id);
        if (ext && ext->present) {
            xcb_xfixes_query_version_reply_t* version
                = xcb_xfixes_query_version_reply(s.connection, xcb_xfixes_query_version(s.connection, 4, 0), nullptr);
            s.xfixes = version != nullptr;
            std::free(version);
        }
    }
    // Nor does a failed attach: false leaves the grabber on ordinary image requests.
    if (sharedMemory)
        s.sharedWanted = s.attachSharedMemory();
    if (errorOut)
        *errorOut = error::success;
    return grabber;
}

bool RegionGrabber::grab(std::uint8_t* bgra)
{
    const std::uint8_t* picture = grabInPlace();
    if (!picture)
        return false;
    const Rect& r = state_->region;
    const std::size_t bytes = static_cast<std::size_t>(r.width) * r.height * 4;
    std::memcpy(bgra, picture, bytes);
    // The fourth byte need not be 255 in what the server delivers, so the copy is made opaque
    // here; grabInPlace() has no such step.
    for (std::size_t i = 3; i < bytes; i += 4)
        bgra[i] = 0xFF;
    return true;
}

// The result points into the grabber's own buffer: the next grab overwrites or frees it, and
// releaseBuffer() unmaps it when it is shared memory. Null means the copy failed.
const std::uint8_t* RegionGrabber::grabInPlace()
{
    State& s = *state_;
    const Rect& r = s.region;
    const std::size_t bytes = static_cast<std::size_t>(r.width) * r.height * 4;
    const auto x = static_cast<std::int16_t>(r.x);
    const auto y = static_cast<std::int16_t>(r.y);
    const auto w = static_cast<std::uint16_t>(r.width);
    const auto h = static_cast<std::uint16_t>(r.height);
    if (s.sharedWanted && !s.shared && !s.attachSharedMemory())
        s.sharedWanted = false;
    // Where the kept-out windows are just before the copy and just after it:
    // a window that moves in between is filled at both places.
    if (s.keptOut)
        s.keptOut->ask();
    // Called on the failure paths too, with its result dropped, so that the question asked before
    // the copy does not stay unanswered.
    const auto keptOutPlaces = [&] {
        if (!s.keptOut)
            return std::vector<Rect>();
        s.keptOut->ask();
        return s.keptOut->answer();
    };
    std::uint8_t* picture = nullptr;
    if (s.shared) {
        // The server writes the pixels into the segment itself; the small reply only tells that it
        // has finished, so nothing may read `shared` before it.
        xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(s.connection,
            xcb_shm_get_image(s.connection, s.root, x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, s.segment, 0), nullptr);
        if (!reply) {
            keptOutPlaces();
            return nullptr;
        }
        std::free(reply);
        picture = s.shared;
    } else {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            s.connection, xcb_get_image(s.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, s.root, x, y, w, h, ~0u), nullptr);
        const int length = reply ? xcb_get_image_data_length(reply) : -1;
        // A reply shorter than the region counts as a failure, since grab() copies the full size
        // from it. The earlier `held` picture is kept until a full one replaces it.
        if (length < 0 || static_cast<std::size_t>(length) < bytes) {
            std::free(reply);
            keptOutPlaces();
            return nullptr;
        }
        std::free(s.held);
        s.held = reply;
        picture = xcb_get_image_data(reply);
    }
    if (s.keptOut) {
        std::vector<Rect> places = keptOutPlaces();
        KeptOutWindows::fill(picture, r.width, r.height, r, places);
        // The callback runs after the plain fill and gets the places clipped to the region, still
        // in root coordinates, and only when one is left.
        if (s.fillKeptOut) {
            for (Rect& place : places)
                place = place.intersected(r);
            places.erase(
                std::remove_if(places.begin(), places.end(), [](const Rect& p) { return p.isEmpty(); }), places.end());
            if (!places.empty())
                s.fillKeptOut(picture, r, places);
        }
    }
    // Drawn last, so the pointer shows above the filled places.
    if (s.drawPointer)
        s.overlayPointer(picture);
    return picture;
}

// Replaces any earlier exclusion; window 0 just ends it. The stored callback is used only while a
// window is kept out.
void RegionGrabber::keepOut(std::uint32_t window, KeptOutFill fill)
{
    State& s = *state_;
    s.keptOut.reset();
    s.fillKeptOut = std::move(fill);
    if (window)
        s.keptOut = std::make_unique<KeptOutWindows>(s.connection, s.root, window);
}

std::vector<RegionGrabber::Shown> RegionGrabber::windowsOver(const Rect& area)
{
    State& s = *state_;
    std::vector<Shown> shown;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(s.connection, xcb_query_tree(s.connection, s.root), nullptr);
    if (!tree)
        return shown;
    // The root's children come bottom to top; all questions go out before the first answer is read.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> questions;
    questions.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        questions.emplace_back(
            xcb_get_window_attributes(s.connection, children[i]), xcb_get_geometry(s.connection, children[i]));
    for (int i = 0; i < count; ++i) {
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(s.connection, questions[static_cast<std::size_t>(i)].first, nullptr);
        xcb_get_geometry_reply_t* geometry
            = xcb_get_geometry_reply(s.connection, questions[static_cast<std::size_t>(i)].second, nullptr);
        // A window that vanished since the tree was read has no replies and is skipped. Input-only
        // windows have no pixels to show.
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT
            && !(s.keptOut && s.keptOut->keepsOut(children[i]))) {
            // x and y already name the border's outer corner, so only the size grows: width 100
            // with border 2 gives 104.
            const int border = geometry->border_width;
            const Rect outer{geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border};
            if (outer.intersects(area))
                shown.push_back({children[i], outer, geometry->depth});
        }
        std::free(attributes);
        std::free(geometry);
    }
    std::free(tree);
    return shown;
}

bool RegionGrabber::sharedMemory() const
{
    return state_->sharedWanted;
}

bool RegionGrabber::pointerPosition(int* x, int* y) const
{
    State& s = *state_;
    xcb_query_pointer_reply_t* reply
        = xcb_query_pointer_reply(s.connection, xcb_query_pointer(s.connection, s.root), nullptr);
    if (!reply)
        return false;
    *x = reply->root_x;
    *y = reply->root_y;
    std::free(reply);
    return true;
}

void RegionGrabber::releaseBuffer()
{
    state_->detachSharedMemory();
    // The detach request is only queued; the flush sends it now, since otherwise the server would
    // hold the segment until some later request.
    xcb_flush(state_->connection);
}

} // namespace qx::platform::grab
