// KDE's Print binding: the global shortcut kglobalaccel gives Print (the
// screenshot tool's, as a rule), changed as a foreign shortcut, so that its
// owner is told and the daemon keeps the change.
#include "platform/linux/desktop/print_key_holders.h"
#include "platform/linux/desktop/print_key_store.h"
#include "platform/linux/desktop/session_bus.h"

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <vector>

namespace qx::platform::detail {

namespace {

constexpr char service[] = "org.kde.kglobalaccel";
constexpr char object[] = "/kglobalaccel";
constexpr char interface[] = "org.kde.KGlobalAccel";
constexpr char recordName[] = "kde";
constexpr std::int32_t printKey = 0x01000009; // Qt::Key_Print, no modifiers

using ActionId = std::vector<std::string>;

std::optional<std::vector<std::string>> readStrings(sd_bus_message* reply)
{
    std::vector<std::string> strings;
    if (sd_bus_message_enter_container(reply, 'a', "s") < 0)
        return std::nullopt;
    const char* text = nullptr;
    int read = 0;
    while ((read = sd_bus_message_read(reply, "s", &text)) > 0)
        strings.emplace_back(text);
    if (read < 0 || sd_bus_message_exit_container(reply) < 0)
        return std::nullopt;
    return strings;
}

int appendStrings(sd_bus_message* message, const ActionId& strings)
{
    int result = sd_bus_message_open_container(message, 'a', "s");
    for (const std::string& text : strings) {
        if (result >= 0)
            result = sd_bus_message_append(message, "s", text.c_str());
    }
    return result < 0 ? result : sd_bus_message_close_container(message);
}

// The action bound to Print; an empty one when none is, none on a failure.
std::optional<ActionId> printAction(SessionBusCall& call)
{
    if (sd_bus_call_method(call.bus(), service, object, interface, "action", call.error(), call.reply(), "i", printKey)
        < 0)
        return std::nullopt;
    std::optional<ActionId> action = readStrings(*call.reply());
    if (action && !action->empty() && action->size() < 2)
        return std::nullopt;
    return action;
}

std::optional<std::vector<std::int32_t>> shortcutOf(SessionBusCall& call, const ActionId& action)
{
    sd_bus_message* request = nullptr;
    int result = sd_bus_message_new_method_call(call.bus(), &request, service, object, interface, "shortcut");
    if (result >= 0)
        result = appendStrings(request, action);
    if (result >= 0)
        result = sd_bus_call(call.bus(), request, 0, call.error(), call.reply());
    sd_bus_message_unref(request);
    const void* keys = nullptr;
    std::size_t size = 0;
    if (result < 0 || sd_bus_message_read_array(*call.reply(), 'i', &keys, &size) < 0)
        return std::nullopt;
    const auto* first = static_cast<const std::int32_t*>(keys);
    return std::vector<std::int32_t>(first, first + size / sizeof(std::int32_t));
}

ErrorCode setShortcut(SessionBusCall& call, const ActionId& action, const std::vector<std::int32_t>& keys)
{
    sd_bus_message* request = nullptr;
    int result = sd_bus_message_new_method_call(call.bus(), &request, service, object, interface, "setForeignShortcut");
    if (result >= 0)
        result = appendStrings(request, action);
    if (result >= 0)
        result = sd_bus_message_append_array(request, 'i', keys.data(), keys.size() * sizeof(std::int32_t));
    if (result >= 0)
        result = sd_bus_call(call.bus(), request, 0, call.error(), call.reply());
    sd_bus_message_unref(request);
    return result < 0 ? fromErrno(-result) : error::success;
}

// The record: the action's id, a line each, a blank line, then its keys as they were.
std::string recordText(const ActionId& action, const std::vector<std::int32_t>& keys)
{
    std::string text;
    for (const std::string& part : action)
        text += part + "\n";
    text += "\n";
    for (const std::int32_t key : keys)
        text += std::to_string(key) + " ";
    return text;
}

std::optional<std::pair<ActionId, std::vector<std::int32_t>>> parseRecord(const std::string& text)
{
    std::istringstream lines(text);
    ActionId action;
    std::string line;
    while (std::getline(lines, line) && !line.empty())
        action.push_back(line);
    std::vector<std::int32_t> keys;
    for (std::int64_t key = 0; lines >> key;)
        keys.push_back(std::int32_t(key));
    if (action.size() < 2 || keys.empty())
        return std::nullopt;
    return std::pair(std::move(action), std::move(keys));
}

} // namespace

bool kdeRuns()
{
    return sessionNameHasOwner(service);
}

std::optional<bool> kdeHoldsPrint()
{
    SessionBusCall call;
    if (!call.connected())
        return std::nullopt;
    const std::optional<ActionId> action = printAction(call);
    if (!action)
        return std::nullopt;
    return !action->empty();
}

ErrorCode takeKdePrintKey()
{
    SessionBusCall call;
    if (!call.connected())
        return error::invalidHandle;
    const std::optional<ActionId> action = printAction(call);
    if (!action)
        return error::invalidData;
    if (action->empty())
        return error::success;
    call.next();
    const std::optional<std::vector<std::int32_t>> keys = shortcutOf(call, *action);
    if (!keys || std::find(keys->begin(), keys->end(), printKey) == keys->end())
        return error::invalidData;
    ErrorCode code = writePrintKeyRecord(recordName, recordText(*action, *keys));
    if (code != error::success)
        return code;
    std::vector<std::int32_t> rest = *keys;
    std::erase(rest, printKey);
    call.next();
    if ((code = setShortcut(call, *action, rest)) != error::success)
        removePrintKeyRecord(recordName);
    return code;
}

ErrorCode giveBackKdePrintKey()
{
    const std::optional<std::string> stored = readPrintKeyRecord(recordName);
    if (!stored)
        return error::success;
    const auto record = parseRecord(*stored);
    if (!record) {
        removePrintKeyRecord(recordName);
        return error::invalidData;
    }
    SessionBusCall call;
    if (!call.connected())
        return error::invalidHandle;
    const std::optional<ActionId> now = printAction(call);
    if (now && !now->empty()) {
        removePrintKeyRecord(recordName);
        return error::success;
    }
    // Print goes back where it stood among the keys the action has now.
    call.next();
    std::vector<std::int32_t> keys = shortcutOf(call, record->first).value_or(std::vector<std::int32_t>());
    const auto print = std::find(record->second.begin(), record->second.end(), printKey);
    const std::size_t place = print == record->second.end() ? 0 : std::size_t(print - record->second.begin());
    keys.insert(keys.begin() + std::ptrdiff_t(std::min(place, keys.size())), printKey);
    call.next();
    const ErrorCode code = setShortcut(call, record->first, keys);
    if (code == error::success)
        removePrintKeyRecord(recordName);
    return code;
}

} // namespace qx::platform::detail
