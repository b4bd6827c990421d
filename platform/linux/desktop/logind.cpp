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
constexpr std::uint64_t callTimeoutUs = 5'000'000;

// One call's connection to the system bus and what it leaves to free.
class Call {
public:
    Call() = default;
    ~Call()
    {
        sd_bus_error_free(&error_);
        sd_bus_message_unref(reply_);
        sd_bus_flush_close_unref(bus_);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // A negative errno on failure.
    int open()
    {
        const int opened = sd_bus_open_system(&bus_);
        if (opened < 0)
            return opened;
        return sd_bus_set_method_call_timeout(bus_, callTimeoutUs);
    }
    sd_bus* bus() const { return bus_; }
    sd_bus_error* error() { return &error_; }
    sd_bus_message** reply() { return &reply_; }

private:
    sd_bus* bus_ = nullptr;
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
    sd_bus_message* reply_ = nullptr;
};

} // namespace

int logindInhibit(const char* what, const std::string& why, ErrorCode* error)
{
    Call call;
    int result = call.open();
    if (result >= 0)
        result = sd_bus_call_method(call.bus(), service, object, manager, "Inhibit", call.error(), call.reply(), "ssss",
            what, "Quillet", why.c_str(), "block");
    int received = -1;
    if (result >= 0)
        result = sd_bus_message_read(*call.reply(), "h", &received);
    // The reply owns the descriptor it carries.
    int lock = -1;
    if (result >= 0 && (lock = ::fcntl(received, F_DUPFD_CLOEXEC, 3)) < 0)
        result = -errno;
    *error = result < 0 ? fromErrno(-result) : error::success;
    return result < 0 ? -1 : lock;
}

std::optional<std::string> logindProperty(const char* name, ErrorCode* error)
{
    Call call;
    int result = call.open();
    char* value = nullptr;
    if (result >= 0)
        result = sd_bus_get_property_string(call.bus(), service, object, manager, name, call.error(), &value);
    *error = result < 0 ? fromErrno(-result) : error::success;
    if (result < 0)
        return std::nullopt;
    std::string text(value ? value : "");
    std::free(value);
    return text;
}

std::optional<bool> logindSessionLocked(std::chrono::milliseconds callTimeout)
{
    BusQuestions bus(BusQuestions::Bus::system, callTimeout);
    const auto path = [](sd_bus_message* reply) -> std::optional<std::string> {
        const char* found = nullptr;
        if (!reply || sd_bus_message_read(reply, "o", &found) < 0 || !found)
            return std::nullopt;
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
    if (!locked)
        locked = lockedHint(
            path(bus.ask(service, object, manager, "GetSessionByPID", true, "u", std::uint32_t(::getpid()))));
    if (!locked)
        locked = lockedHint("/org/freedesktop/login1/session/auto");
    return locked;
}

} // namespace qx::platform::detail
