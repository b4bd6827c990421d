#include "managed_desktop.h"

#include "capture/ocr/engine.h"
#include "capture/ocr/read_front_ends.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    // The 0 asks the server to create the atom if nobody has yet, so XCB_ATOM_NONE comes back only
    // when the request fails.
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

Screen::Screen()
    : c_(xcb_connect(nullptr, nullptr))
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    // The size is read once here; picture() relies on it for both the request and the length
    // check.
    size_ = QSize(screen->width_in_pixels, screen->height_in_pixels);
}

Screen::~Screen()
{
    xcb_disconnect(c_);
}

xcb_atom_t Screen::atom(const char* name)
{
    return internAtom(c_, name);
}

std::vector<std::uint32_t> Screen::cardinals(xcb_window_t window, const char* name, xcb_atom_t type)
{
    // Reads at most 1024 32-bit values. A property of another type comes back without data, so it
    // gives an empty list, just as a missing one does.
    auto* reply = xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom(name), type, 0, 1024), nullptr);
    std::vector<std::uint32_t> values;
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The length is in bytes: 12 bytes make 3 values.
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

std::string Screen::text(xcb_window_t window, const char* name)
{
    // The limit counts 4-byte units, so up to 4096 bytes are read. The value carries no
    // terminating null, hence the explicit length below.
    auto* reply = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, window, atom(name), atom("UTF8_STRING"), 0, 1024), nullptr);
    std::string value;
    if (reply)
        value.assign(
            static_cast<const char*>(xcb_get_property_value(reply)), std::size_t(xcb_get_property_value_length(reply)));
    std::free(reply);
    return value;
}

// Starts from the list the window manager keeps on the root, so without a manager the result is
// empty, and windows that name no process are skipped.
std::vector<PluginWindow> Screen::managedWindows(pid_t pid)
{
    std::vector<PluginWindow> found;
    for (const std::uint32_t id : cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)) {
        const std::vector<std::uint32_t> owner = cardinals(id, "_NET_WM_PID");
        if (owner.empty() || owner[0] != std::uint32_t(pid))
            continue;
        PluginWindow window;
        window.id = id;
        window.title = text(id, "_NET_WM_NAME");
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, id), nullptr);
        // A manager may put the window inside a frame, which makes the geometry's own x and y
        // relative to that frame; translating the window's origin gives root coordinates.
        auto* origin = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, id, root_, 0, 0), nullptr);
        if (geometry && origin) {
            window.x = origin->dst_x;
            window.y = origin->dst_y;
            window.width = geometry->width;
            window.height = geometry->height;
        }
        std::free(geometry);
        std::free(origin);
        // A window that vanished during the queries is still listed, with the geometry
        // PluginWindow starts with.
        found.push_back(window);
    }
    return found;
}

QImage Screen::picture()
{
    auto* reply = xcb_get_image_reply(c_,
        xcb_get_image(
            c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, 0, uint16_t(size_.width()), uint16_t(size_.height()), ~0u),
        nullptr);
    QImage image;
    // QImage only wraps the reply's memory, so the deep copy must be made before the free below. A
    // reply shorter than 4 bytes a pixel leaves the image null.
    if (reply && xcb_get_image_data_length(reply) >= size_.width() * size_.height() * 4)
        image = QImage(xcb_get_image_data(reply), size_.width(), size_.height(), QImage::Format_RGB32).copy();
    std::free(reply);
    return image;
}

void Screen::review(const std::string& name)
{
    const char* folder = std::getenv("QUILLET_REVIEW_DIR");
    if (!folder)
        return;
    std::filesystem::create_directories(folder);
    picture().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// The server lists the root's direct children from bottom to top, so a higher index is nearer the
// viewer. If either window is not among them, for example because a frame holds it, the answer is
// false.
bool Screen::stackedAbove(xcb_window_t upper, xcb_window_t lower)
{
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    int upperAt = -1, lowerAt = -1;
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree) : nullptr;
    for (int i = 0; tree && i < xcb_query_tree_children_length(tree); ++i) {
        upperAt = children[i] == upper ? i : upperAt;
        lowerAt = children[i] == lower ? i : lowerAt;
    }
    std::free(tree);
    return upperAt > lowerAt && lowerAt >= 0;
}

void Screen::paintRoot(std::uint32_t colour)
{
    xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &colour);
    // Zero width and height extend the clear to the whole root window.
    xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
    const xcb_pixmap_t tile = xcb_generate_id(c_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    xcb_create_pixmap(c_, screen->root_depth, tile, root_, 8, 8);
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, tile, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t all{0, 0, 8, 8};
    xcb_poly_fill_rectangle(c_, tile, gc, 1, &all);
    xcb_free_gc(c_, gc);
    // Programs that draw the wallpaper themselves look for its pixmap here. The tile belongs to
    // this connection, so it lasts only as long as this Screen.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1, &tile);
    // The reply is of no interest; waiting for it ensures the server has handled every request
    // above.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

QRgb Screen::pixel(QPoint at)
{
    auto* reply = xcb_get_image_reply(
        c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, int16_t(at.x()), int16_t(at.y()), 1, 1, ~0u), nullptr);
    QRgb value = 0;
    if (reply && xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&value, xcb_get_image_data(reply), 4);
    std::free(reply);
    // The alpha byte is forced to opaque, so a failed read looks like opaque black.
    return value | 0xff000000u;
}

std::optional<QPoint> whereTextShows(Screen& screen, QRect area, const QString& text)
{
    // Loaded on the first call and shared by later ones; a failed load is kept too and not tried
    // again.
    static const std::unique_ptr<qx::capture::ocr::Engine> engine
        = qx::capture::ocr::loadEngine(QString::fromLocal8Bit(std::getenv("QUILLET_BIN_DIR")), 2, nullptr);
    QList<qx::capture::ocr::Line> lines;
    QString error;
    if (!engine || !qx::capture::ocr::readForScan(*engine, screen.picture().copy(area), lines, error))
        return std::nullopt;
    // Spaces are dropped on both sides, so OCR spacing cannot spoil a match. The point is the
    // middle of the whole first matching line, moved from the crop to the screen: centre (30, 12)
    // in an area at (100, 50) gives (130, 62).
    for (const qx::capture::ocr::Line& line : lines)
        if (QString(line.text).remove(u' ').contains(QString(text).remove(u' ')))
            return area.topLeft() + line.corners.boundingRect().center().toPoint();
    return std::nullopt;
}

void Typist::text(const std::string& text)
{
    for (const char ch : text) {
        // Latin-1 characters have keysyms equal to their codes; the unsigned cast keeps bytes
        // above 127 from turning negative. Multi-byte UTF-8 would be typed byte by byte.
        const auto symbol = xcb_keysym_t(static_cast<unsigned char>(ch));
        const bool shifted = level(symbol) == 1;
        if (shifted)
            send(XCB_KEY_PRESS, shiftL);
        type({symbol});
        if (shifted)
            send(XCB_KEY_RELEASE, shiftL);
    }
}

// The table holds perCode_ symbols for each key in a row, so the remainder is the column: with 7 a
// key, index 15 is column 1, the shifted one. The first match wins, and -1 means no key has the
// symbol.
int Typist::level(xcb_keysym_t symbol) const
{
    for (std::size_t i = 0; perCode_ && i < symbols_.size(); ++i)
        if (symbols_[i] == symbol)
            return int(i % perCode_);
    return -1;
}

ProgramWindow::ProgramWindow(std::uint32_t colour, QRect rect, bool fullScreen)
    : ProgramWindow(colour, rect, fullScreen ? Stacking::FullScreen : Stacking::Normal)
{
}

ProgramWindow::ProgramWindow(std::uint32_t colour, QRect rect, Stacking stacking)
    : c_(xcb_connect(nullptr, nullptr))
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    // An empty rectangle means the whole screen and overrides the stacking asked for.
    if (rect.isEmpty()) {
        rect = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
        stacking = Stacking::FullScreen;
    }
    id_ = xcb_generate_id(c_);
    const std::uint32_t values[] = {colour, XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, screen->root, int16_t(rect.x()), int16_t(rect.y()),
        uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
        XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::uint32_t pid = std::uint32_t(getpid());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    // Where the program asks to be: the manager keeps it there.
    std::uint32_t hints[18] = {1u | 2u | 4u | 8u, std::uint32_t(rect.x()), std::uint32_t(rect.y()),
        std::uint32_t(rect.width()), std::uint32_t(rect.height())};
    xcb_change_property(
        c_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    if (stacking != Stacking::Normal) {
        // Set before mapping, because the manager reads the initial state when the window is
        // mapped.
        const xcb_atom_t state
            = atom(stacking == Stacking::FullScreen ? "_NET_WM_STATE_FULLSCREEN" : "_NET_WM_STATE_ABOVE");
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 1, &state);
    }
    static const char wmClass[] = "player\0Player";
    // The class is two null-terminated strings in one value, so sizeof is needed to count both
    // nulls; strlen would stop after the first.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    xcb_map_window(c_, id_);
    // No reply is awaited, so the window may not be on the screen yet when the constructor
    // returns.
    xcb_flush(c_);
}

ProgramWindow::~ProgramWindow()
{
    xcb_disconnect(c_);
}

// Drains the waiting events without blocking and returns the total since the window was made, not
// just the new presses.
int ProgramWindow::keysPressed()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        // The mask removes the bit that marks events sent by another client, so those count as
        // well.
        keysPressed_ += (event->response_type & 0x7f) == XCB_KEY_PRESS;
        std::free(event);
    }
    return keysPressed_;
}

xcb_atom_t ProgramWindow::atom(const char* name)
{
    return internAtom(c_, name);
}
