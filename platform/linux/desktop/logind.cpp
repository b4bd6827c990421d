/*
 * Asks logind over the system bus for inhibitor locks, manager properties and the session's lock
 * state. Each function opens its own BusQuestions connection and closes it on return, so whatever
 * it hands back is copied or duplicated out of the reply first.
 */
#include "platform/linux/desktop/logind.h"

#include "platform/linux/desktop/bus_questions.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace qx::platform::detail {

namespace {

constexpr char service[] = "org.freedesktop.login1";
constexpr char object[] = "/org/freedesktop/login1";
constexpr char manager[] = "org.freedesktop.login1.Manager";

} // namespace

// Returns a descriptor that the caller owns and must close to end the inhibition, or -1 on
// failure. `error` is written in both cases and must not be null.
int logindInhibit(const char* what, const std::string& why, ErrorCode* error)
{
    BusQuestions bus(BusQuestions::Bus::system, personAnswer);
    sd_bus_message* reply
        = bus.ask(service, object, manager, "Inhibit", true, "ssss", what, "Quillet", why.c_str(), "block");
    int result = reply ? 0 : bus.failure();
    int received = -1;
    if (reply)
        result = sd_bus_message_read(reply, "h", &received);
    // The reply owns the descriptor it carries.
    int lock = -1;
    // The duplicate outlives the reply and is closed on exec, so a started program does not keep
    // the lock. The lowest number allowed is 3, which keeps it off the standard streams.
    if (result >= 0 && (lock = ::fcntl(received, F_DUPFD_CLOEXEC, 3)) < 0)
        result = -errno;
    *error = result < 0 ? fromErrno(-result) : error::success;
    return result < 0 ? -1 : lock;
}

// Works for string properties only: the read asks for a string inside the variant, so another type
// ends in an error and no value.
std::optional<std::string> logindProperty(const char* name, ErrorCode* error)
{
    BusQuestions bus(BusQuestions::Bus::system, personAnswer);
    sd_bus_message* reply
        = bus.ask(service, object, "org.freedesktop.DBus.Properties", "Get", true, "ss", manager, name);
    int result = reply ? 0 : bus.failure();
    const char* value = nullptr;
    if (reply)
        result = sd_bus_message_read(reply, "v", "s", &value);
    *error = result < 0 ? fromErrno(-result) : error::success;
    if (result < 0)
        return std::nullopt;
    return std::string(value ? value : "");
}

// The time limit holds for each question, and up to five may be asked. After one times out the
// connection is stalled and the remaining attempts fail without waiting.
std::optional<bool> logindSessionLocked(std::chrono::milliseconds callTimeout)
{
    BusQuestions bus(BusQuestions::Bus::system, callTimeout);
    const auto path = [](sd_bus_message* reply) -> std::optional<std::string> {
        const char* found = nullptr;
        if (!reply || sd_bus_message_read(reply, "o", &found) < 0 || !found)
            return std::nullopt;
        // Copied because the next question, which uses this path, ends the reply it points into.
        return std::string(found);
    };
    const auto lockedHint = [&](const std::optional<std::string>& session) -> std::optional<bool> {
        sd_bus_message* reply = session ? bus.ask(service, session->c_str(), "org.freedesktop.DBus.Properties", "Get",
                                    true, "ss", "org.freedesktop.login1.Session", "LockedHint")
                                        : nullptr;
        int locked = 0;
        if (!reply || sd_bus_message_read(reply, "v", "b", &locked) < 0)
            return std::nullopt;
        return locked != 0;
    };
    // The session the login put in the environment, else the one this
    // process runs in, else logind's "auto": the caller's session or, outside
    // any (a service of the user's), the user's display session.
    std::optional<bool> locked;
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id)
        locked = lockedHint(path(bus.ask(service, object, manager, "GetSession", true, "s", id)));
    // An attempt that got an answer ends the search, even when the answer is "not locked"; only a
    // failed one leads to the next.
    if (!locked)
        locked = lockedHint(
            path(bus.ask(service, object, manager, "GetSessionByPID", true, "u", std::uint32_t(::getpid()))));
    if (!locked)
        locked = lockedHint("/org/freedesktop/login1/session/auto");
    return locked;
}

} // namespace qx::platform::detail
