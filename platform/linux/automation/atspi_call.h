#pragma once

// libatspi keeps process-wide state, so every call into it holds one lock;
// its D-Bus connection is moved to a main context of its own, drained under
// that lock, so that no other thread (the GUI thread runs the default
// context) ever dispatches its messages.

#include "qx/platform/automation.h"

#include <atspi/atspi.h>

#include <mutex>
#include <optional>

namespace qx::platform::automation::atspi {

// Holds the lock for one exchange with the bus, with the caller's time-out
// for every call made meanwhile (providers may differ in it).
class Call {
public:
    explicit Call(int timeoutMs);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
};

// Connects libatspi once; false when the bus cannot be reached. Under a Call.
bool ensureConnected();
// Runs what the bus has delivered. Under a Call.
void drainEvents();

void unref(gpointer object);
// Clears the error and answers whether there was one.
bool failed(GError*& error);

// Under a Call: the element's screen rectangle, its role and whether it is
// shown; nothing when the query fails.
std::optional<Rect> extentsOf(AtspiAccessible* accessible);
std::optional<AtspiRole> roleOf(AtspiAccessible* accessible);
bool hasState(AtspiAccessible* accessible, AtspiStateType state);

// Under a Call: the element's scroll bar for one axis, wrapped as a Scroller
// whose calls take their own Calls; null when it has none that can move.
std::unique_ptr<Scroller> findScroller(AtspiAccessible* container, bool horizontal, int timeoutMs);

} // namespace qx::platform::automation::atspi
