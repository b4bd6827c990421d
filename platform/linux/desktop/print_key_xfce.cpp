// Xfce's Print binding: the command its keyboard shortcuts run for Print,
// /commands/custom/Print of the xfconf channel xfce4-keyboard-shortcuts.
// Taking it resets the user's value. A command the system's defaults give
// cannot be taken: xfconf shows it again once the user's value goes, and a
// user value of any kind (an empty command too) keeps the shortcuts daemon
// holding the key while it runs.
#include "platform/linux/desktop/print_key_holders.h"
#include "platform/linux/desktop/print_key_store.h"
#include "platform/linux/desktop/session_bus.h"

#include <cerrno>
#include <cstring>
#include <mutex>

namespace qx::platform::detail {

namespace {

constexpr char service[] = "org.xfce.Xfconf";
constexpr char object[] = "/org/xfce/Xfconf";
constexpr char interface[] = "org.xfce.Xfconf";
constexpr char channel[] = "xfce4-keyboard-shortcuts";
constexpr char property[] = "/commands/custom/Print";
constexpr char recordName[] = "xfce";
constexpr char notFound[] = "org.xfce.Xfconf.Error.PropertyNotFound";

// The record: "taking" while the user's value may be going, "taken" once it
// went, then the command.
constexpr char taking[] = "taking\n";
constexpr char taken[] = "taken\n";

struct Record {
    bool done = false; // taken
    std::string command;
};

std::optional<Record> parseRecord(const std::string& text)
{
    if (text.starts_with(taken))
        return Record{true, text.substr(std::strlen(taken))};
    if (text.starts_with(taking))
        return Record{false, text.substr(std::strlen(taking))};
    return std::nullopt;
}

// The command last refused as the system's own: not tried again while it is bound.
std::mutex refusedMutex;
std::optional<std::string> refused;

bool refusedBefore(const std::string& command)
{
    const std::lock_guard lock(refusedMutex);
    return refused == command;
}

void refuse(const std::string& command)
{
    const std::lock_guard lock(refusedMutex);
    refused = command;
}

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
        if (sd_bus_error_has_name(call.error(), notFound))
            return std::optional<std::string>();
        return std::nullopt;
    }
    const char* command = nullptr;
    if (sd_bus_message_enter_container(*call.reply(), 'v', "s") <= 0
        || sd_bus_message_read(*call.reply(), "s", &command) < 0)
        return std::nullopt; // a value of another kind is none of ours to change
    return std::optional<std::string>(command);
}

ErrorCode setCommand(SessionBusCall& call, const std::string& command)
{
    call.next();
    const int result = sd_bus_call_method(call.bus(), service, object, interface, "SetProperty", call.error(),
        call.reply(), "ssv", channel, property, "s", command.c_str());
    if (result < 0)
        return busError(result, call.error());
    printKeyStepDone();
    return error::success;
}

// Resets the user's value; fileNotFound when there is none (a system default alone).
ErrorCode resetCommand(SessionBusCall& call)
{
    call.next();
    const int result = sd_bus_call_method(call.bus(), service, object, interface, "ResetProperty", call.error(),
        call.reply(), "ssb", channel, property, 0);
    if (result < 0)
        return sd_bus_error_has_name(call.error(), notFound) ? error::fileNotFound : busError(result, call.error());
    printKeyStepDone();
    return error::success;
}

// Puts the user's command back where a reset showed a system default in its place.
ErrorCode putBack(SessionBusCall& call, const std::string& command)
{
    const ErrorCode code = setCommand(call, command);
    if (code == error::success)
        removePrintKeyRecord(recordName);
    return code;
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
    if (refusedBefore(**command))
        return error::accessDenied;
    ErrorCode code = writePrintKeyRecord(recordName, taking + **command);
    if (code != error::success)
        return code;
    if ((code = resetCommand(call)) != error::success) {
        removePrintKeyRecord(recordName);
        if (code != error::fileNotFound)
            return code;
        refuse(**command);
        return error::accessDenied;
    }
    call.next();
    const auto after = boundCommand(call);
    if (!after)
        return error::invalidData; // the "taking" record lets the next start find out
    if (*after) {
        // A system default shows through: the user's own command goes back.
        if ((code = putBack(call, **command)) != error::success)
            return code;
        refuse(**command);
        return error::accessDenied;
    }
    return writePrintKeyRecord(recordName, taken + **command);
}

ErrorCode giveBackXfcePrintKey()
{
    const std::optional<std::string> stored = readPrintKeyRecord(recordName);
    if (!stored)
        return error::success;
    const std::optional<Record> record = parseRecord(*stored);
    if (!record) {
        removePrintKeyRecord(recordName);
        return error::invalidData;
    }
    SessionBusCall call;
    if (!call.connected())
        return error::invalidHandle;
    const auto now = boundCommand(call);
    // Bound again by other means, or a take that never reset the user's value.
    if (now && *now && (record->done || **now == record->command)) {
        removePrintKeyRecord(recordName);
        return error::success;
    }
    return putBack(call, record->command);
}

bool settleXfcePrintKey()
{
    const std::optional<std::string> stored = readPrintKeyRecord(recordName);
    if (!stored)
        return false;
    const std::optional<Record> record = parseRecord(*stored);
    SessionBusCall call;
    const auto now = record && call.connected() ? boundCommand(call) : std::nullopt;
    if (!record) {
        removePrintKeyRecord(recordName);
        return false;
    }
    if (!now)
        return true; // not known now: the give-back tries
    if (!*now) {
        if (!record->done)
            writePrintKeyRecord(recordName, taken + record->command);
        return true;
    }
    if (record->done || **now == record->command) {
        removePrintKeyRecord(recordName);
        return false;
    }
    // A take cut short after the reset: the system default it showed gives way to the user's command.
    putBack(call, record->command);
    return false;
}

} // namespace qx::platform::detail
