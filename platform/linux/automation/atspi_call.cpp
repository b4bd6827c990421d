/*
 * Gives the automation code its locked access to libatspi and small queries on accessible
 * elements. A caller holds a Call, connects with ensureConnected, and may then drain events or
 * query; the queries turn a failure into an empty or false answer and release what they were
 * given.
 */
#include "atspi_call.h"

namespace qx::platform::automation::atspi {

namespace {

std::mutex atspiLock;
GMainContext* atspiContext = nullptr;
bool atspiReady = false;

} // namespace

Call::Call(int timeoutMs)
    : lock_(atspiLock)
{
    atspi_set_timeout(timeoutMs, timeoutMs);
}

bool ensureConnected()
{
    if (atspiReady)
        return true;
    // atspi_init answers 0 when it has started and 1 when it was running already; both will do.
    const int started = atspi_init();
    if (started != 0 && started != 1)
        return false;
    atspiContext = g_main_context_new();
    atspi_set_main_context(atspiContext);
    atspiReady = true;
    return true;
}

void drainEvents()
{
    // Needs ensureConnected first: GLib takes a null context for the default one, which belongs to
    // the GUI thread.
    while (g_main_context_iteration(atspiContext, FALSE)) { }
}

void unref(gpointer object)
{
    if (object)
        g_object_unref(object);
}

bool failed(GError*& error)
{
    if (!error)
        return false;
    // Also resets the caller's pointer to null, so it can be passed to the next call.
    g_clear_error(&error);
    return true;
}

std::optional<Rect> extentsOf(AtspiAccessible* accessible)
{
    AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
    if (!component)
        return std::nullopt;
    GError* error = nullptr;
    AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    std::optional<Rect> rect;
    if (!failed(error) && r)
        rect = Rect{r->x, r->y, r->width, r->height};
    if (r)
        g_boxed_free(ATSPI_TYPE_RECT, r);
    return rect;
}

std::optional<AtspiRole> roleOf(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible, &error);
    if (failed(error))
        return std::nullopt;
    return role;
}

bool hasState(AtspiAccessible* accessible, AtspiStateType state)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    if (!states)
        return false;
    const bool held = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return held;
}

} // namespace qx::platform::automation::atspi
