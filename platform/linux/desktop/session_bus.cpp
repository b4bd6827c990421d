/*
 * Opens a session bus connection for short use, with a limit of five seconds on a call. When
 * opening or setting the limit fails, bus_ stays null, so callers test connected() first, as
 * sessionNameHasOwner does.
 */
#include "platform/linux/desktop/session_bus.h"

#include <cstdint>

namespace qx::platform::detail {

namespace {

constexpr std::uint64_t callTimeoutUs = 5'000'000;

} // namespace

SessionBusCall::SessionBusCall()
{
    if (sd_bus_open_user(&bus_) < 0 || sd_bus_set_method_call_timeout(bus_, callTimeoutUs) < 0) {
        sd_bus_flush_close_unref(bus_);
        bus_ = nullptr;
    }
}

SessionBusCall::~SessionBusCall()
{
    // The reply is released before the connection it came on.
    next();
    sd_bus_flush_close_unref(bus_);
}

void SessionBusCall::next()
{
    sd_bus_error_free(&error_);
    error_ = SD_BUS_ERROR_NULL;
    reply_ = sd_bus_message_unref(reply_);
}

bool sessionNameHasOwner(const char* name)
{
    SessionBusCall call;
    // sd-bus stores a boolean as an int; a bool here would be overrun.
    int owned = 0;
    return call.connected()
        && sd_bus_call_method(call.bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
               "NameHasOwner", call.error(), call.reply(), "s", name)
        >= 0
        && sd_bus_message_read(*call.reply(), "b", &owned) >= 0 && owned;
}

} // namespace qx::platform::detail
