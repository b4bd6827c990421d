#include "qx/platform/session_lock.h"

#include "platform/linux/desktop/logind.h"
#include "platform/linux/desktop/session_bus.h"
#include "qx/platform/input_idle.h"

#include <cstdint>

namespace qx::platform {

namespace {

// GetActive of a screen saver on the session bus, which is not started for the question.
std::optional<bool> screenSaverActive(detail::SessionBusCall& call, const char* name, const char* object)
{
    sd_bus_message* question = nullptr;
    std::optional<bool> active;
    int on = 0;
    if (sd_bus_message_new_method_call(call.bus(), &question, name, object, name, "GetActive") >= 0
        && sd_bus_message_set_auto_start(question, 0) >= 0
        && sd_bus_call(call.bus(), question, 0, call.error(), call.reply()) >= 0
        && sd_bus_message_read(*call.reply(), "b", &on) >= 0)
        active = on != 0;
    sd_bus_message_unref(question);
    call.next();
    return active;
}

} // namespace

std::optional<std::string> sessionLockedBy(std::chrono::milliseconds callTimeout)
{
    if (detail::logindSessionLocked(callTimeout).value_or(false))
        return "logind";
    {
        detail::SessionBusCall call;
        if (call.connected()
            && sd_bus_set_method_call_timeout(call.bus(), std::uint64_t(callTimeout.count()) * 1000) >= 0) {
            for (const auto& [name, object] : {std::pair{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                     std::pair{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}})
                if (screenSaverActive(call, name, object).value_or(false))
                    return name;
        }
    }
    if (screenSaverOn().value_or(false))
        return "X screen saver";
    return std::nullopt;
}

} // namespace qx::platform
