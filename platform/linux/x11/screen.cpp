/*
 * Lists the monitors of the X screen with their work areas and dpi, and picks monitors by point or
 * name. monitors() opens a connection for the call, takes the rectangles from RandR, or the whole
 * screen when RandR lists none, and then sets dpi and work area on each. Work areas come from the
 * struts of docks and panels; the manager's single desktop area is used only when there are no
 * struts. monitorAt and monitorNamed work on a list already made and ask the server nothing.
 */
#include "qx/platform/screen.h"

#include "display_connection.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace qx::platform::screen {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// The 32-bit values of a window property; empty when it is not set.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<std::uint32_t> values;
    if (property == XCB_ATOM_NONE)
        return values;
    // The length is counted in 32-bit units, so at most 4096 values are read.
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
    // The format is 0 for an unset property, which leaves the list empty. The value length is in
    // bytes, hence the division by 4.
    if (reply && reply->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        values.assign(v, v + xcb_get_property_value_length(reply.get()) / 4);
    }
    return values;
}

// Xft.dpi of the root's resource database; 0 when it is not set.
int resourceDpi(xcb_connection_t* c, xcb_window_t root)
{
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 65536), nullptr));
    if (!reply || reply->format != 8)
        return 0;
    const std::string text(static_cast<const char*>(xcb_get_property_value(reply.get())),
        std::size_t(xcb_get_property_value_length(reply.get())));
    const std::string key = "Xft.dpi:";
    // Goes line by line, so the key counts only at the start of a line. The first line that has it
    // decides, even when its value is unusable and gives 0.
    for (std::size_t line = 0; line < text.size();) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(line, key.size(), key) == 0) {
            const std::string value = text.substr(line + key.size(), end - line - key.size());
            char* rest = nullptr;
            const double dpi = std::strtod(value.c_str(), &rest);
            // Rejects text without a number, infinities and values outside 1 to 9600, so the
            // rounded result fits an int; "Xft.dpi: 120.4" gives 120.
            if (rest != value.c_str() && std::isfinite(dpi) && dpi >= 1 && dpi <= 9600)
                return int(std::lround(dpi));
            return 0;
        }
        line = end + 1;
    }
    return 0;
}

struct RandrMonitor {
    xcb_atom_t name = XCB_ATOM_NONE;
    Rect rect;
    bool primary = false;
};

std::vector<RandrMonitor> randrMonitors(xcb_connection_t* c, xcb_window_t root)
{
    std::vector<RandrMonitor> list;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_randr_id);
    if (!ext || !ext->present)
        return list;
    // The last argument asks for active monitors only.
    Reply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr));
    if (!reply)
        return list;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it))
        list.push_back(
            {it.data->name, {it.data->x, it.data->y, it.data->width, it.data->height}, it.data->primary != 0});
    return list;
}

// Sends every request before it waits for the first reply, so that the names cost about one round
// trip. The result has one entry per monitor in the same order, empty where a name could not be
// read, because monitors() pairs the two lists by index.
std::vector<std::string> atomNames(xcb_connection_t* c, const std::vector<RandrMonitor>& list)
{
    std::vector<xcb_get_atom_name_cookie_t> cookies;
    for (const RandrMonitor& m : list)
        cookies.push_back(xcb_get_atom_name(c, m.name));
    std::vector<std::string> names;
    for (xcb_get_atom_name_cookie_t cookie : cookies) {
        Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
        names.push_back(reply ? std::string(xcb_get_atom_name_name(reply.get()),
                            std::size_t(xcb_get_atom_name_name_length(reply.get())))
                              : std::string());
    }
    return names;
}

enum class Side { Left, Right, Top, Bottom };

// An area that a dock or panel reserves along one edge of the screen.
struct Band {
    Side side;
    Rect area;
};

// The bands of the struts of the windows the window manager lists.
std::vector<Band> strutBands(xcb_connection_t* c, xcb_window_t root, int screenWidth, int screenHeight)
{
    std::vector<Band> bands;
    const xcb_atom_t partial = x11::internAtom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = x11::internAtom(c, "_NET_WM_STRUT");
    for (std::uint32_t window : cardinals(c, root, x11::internAtom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        // left, right, top, bottom widths, then the start and end of each along its edge
        std::vector<std::uint32_t> s = cardinals(c, window, partial, XCB_ATOM_CARDINAL);
        if (s.size() < 12) {
            s = cardinals(c, window, plain, XCB_ATOM_CARDINAL);
            if (s.size() < 4)
                continue;
            // A plain strut spans its whole edge, so the eight missing values are filled in as 0
            // to the last pixel. On a 1920x1080 screen a bottom strut of 40 becomes 0, 0, 0, 40,
            // 0, 1079, 0, 1079, 0, 1919, 0, 1919, and its band is 1920x40 at (0, 1040).
            const auto h = std::uint32_t(screenHeight - 1), w = std::uint32_t(screenWidth - 1);
            s.resize(4);
            s.insert(s.end(), {0, h, 0, h, 0, w, 0, w});
        }
        // Caps each value at 1048576, so that a huge property value neither turns negative as an
        // int nor overflows the sums made from it.
        const auto v = [&](int i) { return int(std::min<std::uint32_t>(s[std::size_t(i)], 1u << 20)); };
        // Both ends are inclusive, so 0 to 1919 is 1920 pixels; an end before its start gives at
        // most 0.
        const auto span = [](int start, int end) { return std::max(0, end - start + 1); };
        if (v(0))
            bands.push_back({Side::Left, {0, v(4), v(0), span(v(4), v(5))}});
        if (v(1))
            bands.push_back({Side::Right, {screenWidth - v(1), v(6), v(1), span(v(6), v(7))}});
        if (v(2))
            bands.push_back({Side::Top, {v(8), 0, span(v(8), v(9)), v(2)}});
        if (v(3))
            bands.push_back({Side::Bottom, {v(10), screenHeight - v(3), span(v(10), v(11)), v(3)}});
    }
    return bands;
}

// The monitor less every band that touches it, each cut from its own side;
// the whole monitor when nothing would be left.
Rect withoutBands(const Rect& monitor, const std::vector<Band>& bands)
{
    // Right and bottom are exclusive. Each band can only move its own side inwards, so several
    // bands on one side leave the deepest cut and their order does not matter. A 1920x1080 monitor
    // at the origin with a bottom band starting at 1040 keeps 1920x1040.
    int left = monitor.x, top = monitor.y, right = monitor.x + monitor.width, bottom = monitor.y + monitor.height;
    for (const Band& b : bands) {
        if (!b.area.intersects(monitor))
            continue;
        switch (b.side) {
        case Side::Left:
            left = std::max(left, b.area.x + b.area.width);
            break;
        case Side::Right:
            right = std::min(right, b.area.x);
            break;
        case Side::Top:
            top = std::max(top, b.area.y + b.area.height);
            break;
        case Side::Bottom:
            bottom = std::min(bottom, b.area.y);
            break;
        }
    }
    const Rect area{left, top, right - left, bottom - top};
    return area.isEmpty() ? monitor : area;
}

// The window manager's _NET_WORKAREA of the desktop shown; empty when it
// sets none.
Rect currentWorkArea(xcb_connection_t* c, xcb_window_t root)
{
    const std::vector<std::uint32_t> areas = cardinals(c, root, x11::internAtom(c, "_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    const std::vector<std::uint32_t> current
        = cardinals(c, root, x11::internAtom(c, "_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL);
    const std::size_t desktop = current.empty() ? 0 : current[0];
    // The property holds four values per desktop: with eight values desktop 1 reads those at 4 to
    // 7, and desktop 2 gives no area. Dividing the size, rather than multiplying the desktop
    // number, keeps a huge number from wrapping past the check.
    if (desktop >= areas.size() / 4)
        return {};
    // Half of INT_MAX as the cap lets position plus size still fit an int.
    const auto v = [&](std::size_t i) { return int(std::min<std::uint32_t>(areas[desktop * 4 + i], INT_MAX / 2)); };
    return {v(0), v(1), v(2), v(3)};
}

} // namespace

Rect Rect::intersected(const Rect& r) const
{
    // Takes the larger of the near edges and the smaller of the far ones. Rectangles that only
    // touch share no pixel and give an empty result.
    const int left = std::max(x, r.x), top = std::max(y, r.y);
    const int right = std::min(x + width, r.x + r.width), bottom = std::min(y + height, r.y + r.height);
    if (right <= left || bottom <= top)
        return {};
    return {left, top, right - left, bottom - top};
}

std::vector<Monitor> monitors()
{
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::vector<Monitor> result;
    if (!x11::connectToDisplay(&c, &root)) {
        xcb_disconnect(c);
        return result;
    }
    const xcb_screen_t* screen = nullptr;
    // The connection helper returns just the root, so the screen that holds the pixel size is
    // looked up by it.
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        if (it.data->root == root)
            screen = it.data;
    }
    if (!screen) {
        xcb_disconnect(c);
        return result;
    }
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    const std::vector<RandrMonitor> listed = randrMonitors(c, root);
    const std::vector<std::string> names = atomNames(c, listed);
    // Each monitor starts with its full rectangle as work area and 96 dpi, which stay when the
    // server tells nothing better.
    for (std::size_t i = 0; i < listed.size(); ++i)
        result.push_back({names[i], listed[i].rect, listed[i].rect, listed[i].primary, 96});
    if (result.empty())
        result.push_back({"screen", {0, 0, width, height}, {0, 0, width, height}, true, 96});

    const int dpi = resourceDpi(c, root);
    const std::vector<Band> bands = strutBands(c, root, width, height);
    const Rect desktopArea = bands.empty() ? currentWorkArea(c, root) : Rect{};
    for (Monitor& m : result) {
        if (dpi > 0)
            m.dpi = dpi;
        if (!bands.empty()) {
            m.workArea = withoutBands(m.rect, bands);
        } else if (!desktopArea.isEmpty()) {
            // The manager gives one area for the whole desktop, so each monitor takes its share of
            // it; a monitor outside that area stays whole.
            const Rect area = desktopArea.intersected(m.rect);
            m.workArea = area.isEmpty() ? m.rect : area;
        }
    }
    xcb_disconnect(c);
    return result;
}

// A monitor that contains the point wins whatever the fallback. Otherwise None gives -1, Primary
// gives the first primary monitor or else index 0, and the remaining case gives the nearest one.
// An empty list gives -1.
int monitorAt(const std::vector<Monitor>& list, int x, int y, Fallback fallback)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].rect.contains(x, y))
            return int(i);
    }
    if (list.empty() || fallback == Fallback::None)
        return -1;
    if (fallback == Fallback::Primary) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].primary)
                return int(i);
        }
        return 0;
    }
    int best = 0;
    long long bestDistance = LLONG_MAX;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Rect& r = list[i].rect;
        // Distance to the nearest pixel inside, 0 when the coordinate is within the span. For a
        // monitor from 0 with width 1920, x = 1925 is 6 away from the last column, 1919, and x =
        // -5 is 5 away from column 0.
        const long long dx = x < r.x ? r.x - x : (x >= r.x + r.width ? x - (r.x + r.width - 1) : 0);
        const long long dy = y < r.y ? r.y - y : (y >= r.y + r.height ? y - (r.y + r.height - 1) : 0);
        // Compares squared distances, which need no root; the strict comparison keeps the earlier
        // monitor on a tie.
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = int(i);
        }
    }
    return best;
}

int monitorNamed(const std::vector<Monitor>& list, const std::string& name)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == name)
            return int(i);
    }
    return -1;
}

} // namespace qx::platform::screen
