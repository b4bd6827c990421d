#include "qx/platform/automation.h"

#include "qx/platform/window.h"

#include "../x11/display_connection.h"

#include <atspi/atspi.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

// AT-SPI 2 through libatspi. libatspi keeps process-wide state, so every call
// into it holds one lock; its D-Bus connection is moved to a main context of
// its own, drained here under that lock, so that no other thread (the GUI
// thread runs the default context) ever dispatches its messages.
namespace qx::platform::automation {

namespace {

std::mutex atspiLock;
GMainContext* atspiContext = nullptr;
bool atspiReady = false;

void drainEvents()
{
    while (g_main_context_iteration(atspiContext, FALSE)) { }
}

// The desktop names its accessibility bus in the environment or on the root
// window; without either only the session bus can tell, and without a session
// bus there is none (libdbus would otherwise start one through X).
bool busAnnounced()
{
    if (std::getenv("AT_SPI_BUS_ADDRESS") || std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    bool found = false;
    if (x11::connectToDisplay(&c, &root)) {
        const char name[] = "AT_SPI_BUS";
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* value = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
            found = value && xcb_get_property_value_length(value) > 0;
            std::free(value);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return found;
}

void unref(gpointer object)
{
    if (object)
        g_object_unref(object);
}

class AtspiElement : public Element {
public:
    explicit AtspiElement(AtspiAccessible* accessible)
        : accessible_(accessible)
    {
    }
    ~AtspiElement() override
    {
        std::lock_guard lock(atspiLock);
        unref(accessible_);
    }
    AtspiElement(const AtspiElement&) = delete;
    AtspiElement& operator=(const AtspiElement&) = delete;

    std::optional<Rect> bounds() override
    {
        std::lock_guard lock(atspiLock);
        return boundsLocked(accessible_);
    }

    std::optional<bool> offscreen() override
    {
        std::lock_guard lock(atspiLock);
        AtspiStateSet* states = atspi_accessible_get_state_set(accessible_);
        if (!states)
            return std::nullopt;
        const bool shown = atspi_state_set_contains(states, ATSPI_STATE_SHOWING)
            && !atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT);
        g_object_unref(states);
        return !shown;
    }

    std::optional<std::vector<std::unique_ptr<Element>>> children() override
    {
        std::lock_guard lock(atspiLock);
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(accessible_, &error);
        if (error) {
            g_error_free(error);
            return std::nullopt;
        }
        std::vector<std::unique_ptr<Element>> list;
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible_, i, &error);
            if (error) {
                g_error_free(error);
                unref(child);
                return std::nullopt;
            }
            if (child)
                list.push_back(std::make_unique<AtspiElement>(child));
        }
        return list;
    }

    static std::optional<Rect> boundsLocked(AtspiAccessible* accessible)
    {
        AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
        if (!component)
            return std::nullopt;
        GError* error = nullptr;
        AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        g_object_unref(component);
        if (error) {
            g_error_free(error);
            if (r)
                g_boxed_free(ATSPI_TYPE_RECT, r);
            return std::nullopt;
        }
        if (!r)
            return std::nullopt;
        const Rect rect{r->x, r->y, r->width, r->height};
        g_boxed_free(ATSPI_TYPE_RECT, r);
        return rect;
    }

private:
    AtspiAccessible* accessible_ = nullptr;
};

std::int64_t overlap(const Rect& a, const WindowRect& b)
{
    const std::int64_t w = std::min<std::int64_t>(a.x + a.width, std::int64_t(b.x) + b.width) - std::max(a.x, b.x);
    const std::int64_t h = std::min<std::int64_t>(a.y + a.height, std::int64_t(b.y) + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

class AtspiProvider : public Provider {
public:
    // The top-level accessible of the window's program that covers the
    // window most; the program is found by its process id when the window
    // names one.
    std::unique_ptr<Element> windowElement(std::uint64_t window) override
    {
        const std::optional<WindowFacts> facts = windowFacts(WindowId(window));
        if (!facts)
            return nullptr;
        std::lock_guard lock(atspiLock);
        drainEvents();
        AtspiAccessible* desktop = atspi_get_desktop(0);
        if (!desktop)
            return nullptr;
        GError* error = nullptr;
        const gint programs = atspi_accessible_get_child_count(desktop, &error);
        AtspiAccessible* best = nullptr;
        std::int64_t bestOverlap = 0;
        for (gint i = 0; !error && i < programs; ++i) {
            AtspiAccessible* program = atspi_accessible_get_child_at_index(desktop, i, &error);
            if (error || !program) {
                g_clear_error(&error);
                unref(program);
                continue;
            }
            const guint pid = atspi_accessible_get_process_id(program, &error);
            g_clear_error(&error);
            if (facts->processId == 0 || pid == facts->processId)
                best = coveringChild(program, facts->rect, best, &bestOverlap);
            g_object_unref(program);
        }
        g_clear_error(&error);
        g_object_unref(desktop);
        return best ? std::make_unique<AtspiElement>(best) : nullptr;
    }

private:
    static AtspiAccessible* coveringChild(
        AtspiAccessible* program, const WindowRect& window, AtspiAccessible* best, std::int64_t* bestOverlap)
    {
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(program, &error);
        for (gint i = 0; !error && i < count; ++i) {
            AtspiAccessible* top = atspi_accessible_get_child_at_index(program, i, &error);
            if (error || !top) {
                g_clear_error(&error);
                unref(top);
                continue;
            }
            const std::optional<Rect> r = AtspiElement::boundsLocked(top);
            const std::int64_t covered = r ? overlap(*r, window) : 0;
            if (covered > *bestOverlap) {
                unref(best);
                best = top;
                *bestOverlap = covered;
            } else {
                g_object_unref(top);
            }
        }
        g_clear_error(&error);
        return best;
    }
};

} // namespace

std::unique_ptr<Provider> connectProvider(int timeoutMs)
{
    if (!busAnnounced())
        return nullptr;
    std::lock_guard lock(atspiLock);
    if (!atspiReady) {
        const int started = atspi_init();
        if (started != 0 && started != 1)
            return nullptr;
        atspiContext = g_main_context_new();
        atspi_set_main_context(atspiContext);
        atspiReady = true;
    }
    atspi_set_timeout(timeoutMs, timeoutMs);
    drainEvents();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    // Every question goes to the program: nothing stale is answered from a cache.
    atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
    GError* error = nullptr;
    atspi_accessible_get_child_count(desktop, &error);
    g_object_unref(desktop);
    if (error) {
        g_error_free(error);
        return nullptr;
    }
    return std::make_unique<AtspiProvider>();
}

} // namespace qx::platform::automation
