// Xfce's Print binding: the command its keyboard shortcuts run for Print,
// /commands/custom/Print of the xfconf channel xfce4-keyboard-shortcuts.
// Taking it resets the user's value. A command the system's defaults give
// cannot be taken: xfconf shows it again once the user's value goes, and a
// user value of any kind (an empty command too) keeps the shortcuts daemon
// holding the key while it runs.
#include "platform/linux/desktop/bus_questions.h"
#include "platform/linux/desktop/print_key_holders.h"
#include "platform/linux/desktop/print_key_store.h"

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

ErrorCode busError(const BusQuestions& bus)
{
    if (bus.failedWith(SD_BUS_ERROR_ACCESS_DENIED) || bus.failure() == -EACCES || bus.failure() == -EPERM)
        return error::accessDenied;
    return fromErrno(-bus.failure());
}

// The command bound to Print; an empty optional when none is, none on a failure.
std::optional<std::optional<std::string>> boundCommand(BusQuestions& bus)
{
    sd_bus_message* reply = bus.ask(service, object, interface, "GetProperty", true, "ss", channel, property);
    if (!reply) {
        if (bus.failedWith(notFound))
            return std::optional<std::string>();
        return std::nullopt;
    }
    const char* command = nullptr;
    if (sd_bus_message_enter_container(reply, 'v', "s") <= 0 || sd_bus_message_read(reply, "s", &command) < 0)
        return std::nullopt; // a value of another kind is none of ours to change
    return std::optional<std::string>(command);
}

ErrorCode setCommand(BusQuestions& bus, const std::string& command)
{
    if (!bus.ask(service, object, interface, "SetProperty", true, "ssv", channel, property, "s", command.c_str()))
        return busError(bus);
    printKeyStepDone();
    return error::success;
}

// Resets the user's value; fileNotFound when there is none (a system default alone).
ErrorCode resetCommand(BusQuestions& bus)
{
    if (!bus.ask(service, object, interface, "ResetProperty", true, "ssb", channel, property, 0))
        return bus.failedWith(notFound) ? error::fileNotFound : busError(bus);
    printKeyStepDone();
    return error::success;
}

// Puts the user's command back where a reset showed a system default in its place.
ErrorCode putBack(BusQuestions& bus, const std::string& command)
{
    const ErrorCode code = setCommand(bus, command);
    if (code == error::success)
        removePrintKeyRecord(recordName);
    return code;
}

} // namespace

bool xfceRuns(BusQuestions& bus)
{
    return nameHasOwner(bus, service);
}

std::optional<bool> xfceHoldsPrint(BusQuestions& bus)
{
    const auto command = boundCommand(bus);
    if (!command)
        return std::nullopt;
    return command->has_value();
}

ErrorCode takeXfcePrintKey()
{
    BusQuestions bus(BusQuestions::Bus::session, personAnswer);
    if (!bus.usable())
        return error::invalidHandle;
    const auto command = boundCommand(bus);
    if (!command)
        return error::invalidData;
    if (!*command)
        return error::success;
    if (refusedBefore(**command))
        return error::accessDenied;
    ErrorCode code = writePrintKeyRecord(recordName, taking + **command);
    if (code != error::success)
        return code;
    if ((code = resetCommand(bus)) != error::success) {
        removePrintKeyRecord(recordName);
        if (code != error::fileNotFound)
            return code;
        refuse(**command);
        return error::accessDenied;
    }
    const auto after = boundCommand(bus);
    if (!after)
        return error::invalidData; // the "taking" record lets the next start find out
    if (*after) {
        // A system default shows through: the user's own command goes back.
        if ((code = putBack(bus, **command)) != error::success)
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
    BusQuestions bus(BusQuestions::Bus::session, personAnswer);
    if (!bus.usable())
        return error::invalidHandle;
    const auto now = boundCommand(bus);
    // Bound again by other means, or a take that never reset the user's value.
    if (now && *now && (record->done || **now == record->command)) {
        removePrintKeyRecord(recordName);
        return error::success;
    }
    return putBack(bus, record->command);
}

bool settleXfcePrintKey()
{
    const std::optional<std::string> stored = readPrintKeyRecord(recordName);
    if (!stored)
        return false;
    const std::optional<Record> record = parseRecord(*stored);
    BusQuestions bus(BusQuestions::Bus::session, personAnswer);
    const auto now = record ? boundCommand(bus) : std::nullopt;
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
    putBack(bus, record->command);
    return false;
}

} // namespace qx::platform::detail
