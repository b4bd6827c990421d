/*
 * Reads the accessibility trees of other programs through libatspi and offers them as Provider and
 * Element objects. connectProvider looks for an announced bus, connects, turns caching off and
 * probes the desktop before it hands out an AtspiProvider. That provider turns a window into the
 * top-level accessible covering most of it, and from there AtspiElement leads on to children,
 * parent or the element at a point. An AtspiElement owns one reference to its accessible, and the
 * time limit given to connectProvider is passed down to the provider and its elements, which open
 * a Call with it before they ask libatspi anything.
 */
#include "qx/platform/automation.h"

#include "qx/platform/window.h"

#include "../x11/display_connection.h"
#include "atspi_call.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// AT-SPI 2 through libatspi.
namespace qx::platform::automation {

namespace {

using atspi::Call;
using atspi::failed;
using atspi::unref;

// The desktop names its accessibility bus in the environment or on the root
// window; without either only the session bus can tell, and without a session
// bus there is none (libdbus would otherwise start one through X).
bool busAnnounced()
{
    // A variable that is set is enough, even if empty; the X connection below is opened only when
    // both are missing.
    if (std::getenv("AT_SPI_BUS_ADDRESS") || std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    bool found = false;
    if (x11::connectToDisplay(&c, &root)) {
        const char name[] = "AT_SPI_BUS";
        // The 1 asks for an existing atom only, so the lookup does not create the name on the
        // server; an unknown name comes back as XCB_ATOM_NONE.
        xcb_intern_atom_reply_t* atom
            = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            // The 0 after the connection leaves the property in place. Its content is not used,
            // just whether it has any.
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

// One accessible in another program. It cannot be copied, because the destructor gives back the
// single reference it holds and a copy would give it back twice.
class AtspiElement : public Element {
public:
    // Takes the reference.
    AtspiElement(AtspiAccessible* accessible, int timeoutMs)
        : accessible_(accessible)
        , timeoutMs_(timeoutMs)
    {
    }
    ~AtspiElement() override
    {
        Call call(timeoutMs_);
        unref(accessible_);
    }
    AtspiElement(const AtspiElement&) = delete;
    AtspiElement& operator=(const AtspiElement&) = delete;

    std::optional<Rect> bounds() override
    {
        Call call(timeoutMs_);
        return atspi::extentsOf(accessible_);
    }

    std::optional<bool> offscreen() override
    {
        Call call(timeoutMs_);
        AtspiStateSet* states = atspi_accessible_get_state_set(accessible_);
        if (!states)
            return std::nullopt;
        // An object that is defunct counts as offscreen even if its SHOWING state is still set.
        // When the states cannot be read the answer is nullopt, which is not the same as false.
        const bool shown = atspi_state_set_contains(states, ATSPI_STATE_SHOWING)
            && !atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT);
        g_object_unref(states);
        return !shown;
    }

    // All or nothing: one child that fails makes the whole answer nullopt, and the elements
    // gathered so far release their references with the list. A child that is null without an
    // error is left out, so the list can be shorter than the count.
    std::optional<std::vector<std::unique_ptr<Element>>> children() override
    {
        Call call(timeoutMs_);
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(accessible_, &error);
        if (failed(error))
            return std::nullopt;
        std::vector<std::unique_ptr<Element>> list;
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible_, i, &error);
            if (failed(error)) {
                unref(child);
                return std::nullopt;
            }
            if (child)
                list.push_back(std::make_unique<AtspiElement>(child, timeoutMs_));
        }
        return list;
    }

    // The point is in screen coordinates. Null covers several cases alike: no component interface,
    // an error, and nothing deeper at the point.
    std::unique_ptr<Element> childAt(int x, int y) override
    {
        Call call(timeoutMs_);
        AtspiComponent* component = atspi_accessible_get_component_iface(accessible_);
        if (!component)
            return nullptr;
        GError* error = nullptr;
        AtspiAccessible* child
            = atspi_component_get_accessible_at_point(component, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
        g_object_unref(component);
        // The hit test may name this very accessible. Answering null then lets a caller that
        // descends by repeated childAt calls come to an end; the reference received is dropped
        // here because no element takes it over.
        if (failed(error) || !child || child == accessible_) {
            unref(child);
            return nullptr;
        }
        return std::make_unique<AtspiElement>(child, timeoutMs_);
    }

    std::unique_ptr<Element> parent() override
    {
        Call call(timeoutMs_);
        GError* error = nullptr;
        AtspiAccessible* up = atspi_accessible_get_parent(accessible_, &error);
        // A failed question and an accessible without a parent both end in null, so a caller
        // cannot tell them apart.
        if (failed(error) || !up) {
            unref(up);
            return nullptr;
        }
        return std::make_unique<AtspiElement>(up, timeoutMs_);
    }

    std::optional<std::uint32_t> processId() override
    {
        Call call(timeoutMs_);
        GError* error = nullptr;
        const guint pid = atspi_accessible_get_process_id(accessible_, &error);
        if (failed(error))
            return std::nullopt;
        return pid;
    }

    std::string toolkit() override
    {
        Call call(timeoutMs_);
        GError* error = nullptr;
        gchar* name = atspi_accessible_get_toolkit_name(accessible_, &error);
        // The name is copied before g_free releases it; an error or a null name gives an empty
        // string.
        std::string text = !failed(error) && name ? name : "";
        g_free(name);
        return text;
    }

    std::unique_ptr<Scroller> scroller(bool horizontal) override
    {
        Call call(timeoutMs_);
        return atspi::findScroller(accessible_, horizontal, timeoutMs_);
    }

private:
    AtspiAccessible* accessible_ = nullptr;
    int timeoutMs_ = 0;
};

// Area shared by the two rectangles. With a at 0,0 sized 100x50 and b at 60,20 sized 100x100, w is
// 100 - 60 = 40 and h is 50 - 20 = 30, giving 1200. Both sides are tested on their own, since two
// negative ones would multiply to a positive area.
std::int64_t overlap(const Rect& a, const WindowRect& b)
{
    const std::int64_t w = std::min<std::int64_t>(a.x + a.width, std::int64_t(b.x) + b.width) - std::max(a.x, b.x);
    const std::int64_t h = std::min<std::int64_t>(a.y + a.height, std::int64_t(b.y) + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

class AtspiProvider : public Provider {
public:
    explicit AtspiProvider(int timeoutMs)
        : timeoutMs_(timeoutMs)
    {
    }

    // The top-level accessible of the window's program that covers the
    // window most; the program is found by its process id when the window
    // names one.
    std::unique_ptr<Element> windowElement(std::uint64_t window) override
    {
        // Both the process id and the rectangle used below come from here, so a window without
        // facts has no element.
        const std::optional<WindowFacts> facts = windowFacts(WindowId(window));
        if (!facts)
            return nullptr;
        Call call(timeoutMs_);
        atspi::drainEvents();
        AtspiAccessible* desktop = atspi_get_desktop(0);
        if (!desktop)
            return nullptr;
        GError* error = nullptr;
        const gint programs = atspi_accessible_get_child_count(desktop, &error);
        AtspiAccessible* best = nullptr;
        std::int64_t bestOverlap = 0;
        for (gint i = 0; !error && i < programs; ++i) {
            AtspiAccessible* program = atspi_accessible_get_child_at_index(desktop, i, &error);
            if (failed(error) || !program) {
                unref(program);
                continue;
            }
            const guint pid = atspi_accessible_get_process_id(program, &error);
            failed(error);
            // best and bestOverlap run on from program to program, so the winner is the best of
            // all the programs compared and not just of the last one.
            if (facts->processId == 0 || pid == facts->processId)
                best = coveringChild(program, facts->rect, best, &bestOverlap);
            g_object_unref(program);
        }
        failed(error);
        g_object_unref(desktop);
        // The reference held in best passes to the element, which releases it in its destructor.
        return best ? std::make_unique<AtspiElement>(best, timeoutMs_) : nullptr;
    }

private:
    // Takes over the caller's reference in best and returns the one to hold from now on, either
    // the same or a better one. The caller must therefore overwrite its pointer with the result,
    // as the old accessible may have been released.
    static AtspiAccessible* coveringChild(
        AtspiAccessible* program, const WindowRect& window, AtspiAccessible* best, std::int64_t* bestOverlap)
    {
        GError* error = nullptr;
        const gint count = atspi_accessible_get_child_count(program, &error);
        for (gint i = 0; !error && i < count; ++i) {
            AtspiAccessible* top = atspi_accessible_get_child_at_index(program, i, &error);
            if (failed(error) || !top) {
                unref(top);
                continue;
            }
            const std::optional<Rect> r = atspi::extentsOf(top);
            // A child whose extents cannot be read counts as covering nothing.
            const std::int64_t covered = r ? overlap(*r, window) : 0;
            // The comparison is strict and starts from 0: a child that does not touch the window
            // is not chosen, and of two equal ones the first stays.
            if (covered > *bestOverlap) {
                // best is still null at the first hit, which g_object_unref does not accept.
                unref(best);
                best = top;
                *bestOverlap = covered;
            } else {
                g_object_unref(top);
            }
        }
        failed(error);
        return best;
    }

    int timeoutMs_ = 0;
};

} // namespace

// Returns null when no bus is announced, the connection fails or the desktop does not answer, so a
// provider exists only after one question has succeeded.
std::unique_ptr<Provider> connectProvider(int timeoutMs)
{
    if (!busAnnounced())
        return nullptr;
    Call call(timeoutMs);
    if (!atspi::ensureConnected())
        return nullptr;
    atspi::drainEvents();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    // Every question goes to the program: nothing stale is answered from a cache.
    atspi_accessible_set_cache_mask(desktop, ATSPI_CACHE_NONE);
    GError* error = nullptr;
    // The count is thrown away: this is a probe, and its error tells whether the desktop can be
    // asked at all.
    atspi_accessible_get_child_count(desktop, &error);
    g_object_unref(desktop);
    if (failed(error))
        return nullptr;
    return std::make_unique<AtspiProvider>(timeoutMs);
}

} // namespace qx::platform::automation
