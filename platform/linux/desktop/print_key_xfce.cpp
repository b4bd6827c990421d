// Xfce's Print binding: the command its keyboard shortcuts run for Print,
// /commands/custom/Print of the xfconf channel xfce4-keyboard-shortcuts.
#include "platform/linux/desktop/print_key_holders.h"
#include "platform/linux/desktop/print_key_store.h"
#include "platform/linux/desktop/session_bus.h"

#include <cerrno>
#include <cstring>

namespace qx::platform::detail {

namespace {

constexpr char service[] = "org.xfce.Xfconf";
constexpr char object[] = "/org/xfce/Xfconf";
constexpr char interface[] = "org.xfce.Xfconf";
constexpr char channel[] = "xfce4-keyboard-shortcuts";
constexpr char property[] = "/commands/custom/Print";
constexpr char recordName[] = "xfce";

ErrorCode busError(int result, const sd_bus_error* error)
{
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_ACCESS_DENIED) || result == -EACCES || result == -EPERM)
        return error::accessDenied;
    return fromErrno(-result);
}

// The command bound to Print; an empty optional when none is, none on a failure.
std::optional<std::optional<std::string>> boundCommand(SessionBusCall& call)
{
    const int result = sd_bus_call_method(
        call.bus(), service, object, interface, "GetProperty", call.error(), call.reply(), "ss", channel, property);
    if (result < 0) {
        if (sd_bus_error_has_name(call.error(), "org.xfce.Xfconf.Error.PropertyNotFound"))
            return std::optional<std::string>();
        return std::nullopt;
    }
    const char* command = nullptr;
    if (sd_bus_message_enter_container(*call.reply(), 'v', "s") <= 0
        || sd_bus_message_read(*call.reply(), "s", &command) < 0)
        return std::nullopt; // a value of another kind is none of ours to change
    return std::optional<std::string>(command);
}

} // namespace

bool xfceRuns()
{
    return sessionNameHasOwner(service);
}

std::optional<bool> xfceHoldsPrint()
{
    SessionBusCall call;
    if (!call.connected())
        return std::nullopt;
    const auto command = boundCommand(call);
    if (!command)
        return std::nullopt;
    return command->has_value();
}

ErrorCode takeXfcePrintKey()
{
    SessionBusCall call;
    if (!call.connected())
        return error::invalidHandle;
    const auto command = boundCommand(call);
    if (!command)
        return error::invalidData;
    if (!*command)
        return error::success;
    ErrorCode code = writePrintKeyRecord(recordName, **command);
    if (code != error::success)
        return code;
    call.next();
    const int result = sd_bus_call_method(call.bus(), service, object, interface, "ResetProperty", call.error(),
        call.reply(), "ssb", channel, property, 0);
    if (result < 0) {
        code = busError(result, call.error());
        removePrintKeyRecord(recordName);
        return code;
    }
    // A system default stays after the user's value went: that one cannot be taken.
    call.next();
    const auto after = boundCommand(call);
    if (after && *after) {
        removePrintKeyRecord(recordName);
        return error::accessDenied;
    }
    return error::success;
}

ErrorCode giveBackXfcePrintKey()
{
    const std::optional<std::string> command = readPrintKeyRecord(recordName);
    if (!command)
        return error::success;
    SessionBusCall call;
    if (!call.connected())
        return error::invalidHandle;
    const auto now = boundCommand(call);
    if (now && *now) {
        removePrintKeyRecord(recordName);
        return error::success;
    }
    call.next();
    const int result = sd_bus_call_method(call.bus(), service, object, interface, "SetProperty", call.error(),
        call.reply(), "ssv", channel, property, "s", command->c_str());
    if (result < 0)
        return busError(result, call.error());
    removePrintKeyRecord(recordName);
    return error::success;
}

} // namespace qx::platform::detail
