// KDE's Print binding: the global shortcut kglobalaccel gives Print (the
// screenshot tool's, as a rule), changed as a foreign shortcut, so that its
// owner is told and the daemon keeps the change.
#include "platform/linux/desktop/bus_questions.h"
#include "platform/linux/desktop/print_key_holders.h"
#include "platform/linux/desktop/print_key_store.h"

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

// An empty array gives an empty vector and an answer of another shape gives none, so a caller can
// tell "nothing bound" from a failure. The strings are copied, because `text` points into the
// reply.
std::optional<std::vector<std::string>> readStrings(sd_bus_message* reply)
{
    std::vector<std::string> strings;
    if (sd_bus_message_enter_container(reply, 'a', "s") < 0)
        return std::nullopt;
    const char* text = nullptr;
    int read = 0;
    // The read returns 0 at the array's end and a negative value on an error. Both end the loop,
    // hence the check of `read` after it.
    while ((read = sd_bus_message_read(reply, "s", &text)) > 0)
        strings.emplace_back(text);
    if (read < 0 || sd_bus_message_exit_container(reply) < 0)
        return std::nullopt;
    return strings;
}

// The first failure stays in `result` and skips the appends after it; the array is closed only
// when all of them went in.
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
std::optional<ActionId> printAction(BusQuestions& bus)
{
    sd_bus_message* reply = bus.ask(service, object, interface, "action", true, "i", printKey);
    if (!reply)
        return std::nullopt;
    std::optional<ActionId> action = readStrings(reply);
    // An id of a single string is taken for a failure: parseRecord wants at least two, so such a
    // record could not be read back.
    if (action && !action->empty() && action->size() < 2)
        return std::nullopt;
    return action;
}

// The question to `member` about the action; null when it cannot be made.
sd_bus_message* actionQuestion(BusQuestions& bus, const char* member, const ActionId& action)
{
    sd_bus_message* question = bus.newQuestion(service, object, interface, member, true);
    // The unref returns null, so a half-built question is let go and reported as null in one step.
    if (question && appendStrings(question, action) < 0)
        question = sd_bus_message_unref(question);
    return question;
}

std::optional<std::vector<std::int32_t>> shortcutOf(BusQuestions& bus, const ActionId& action)
{
    sd_bus_message* reply = bus.ask(actionQuestion(bus, "shortcut", action));
    const void* keys = nullptr;
    std::size_t size = 0;
    if (!reply || sd_bus_message_read_array(reply, 'i', &keys, &size) < 0)
        return std::nullopt;
    const auto* first = static_cast<const std::int32_t*>(keys);
    // `size` counts bytes: 8 bytes are two keys. The keys are copied out of the reply that owns
    // them, and an empty array gives an empty vector.
    return std::vector<std::int32_t>(first, first + size / sizeof(std::int32_t));
}

// Replaces the action's whole key list, so callers pass the keys that stay as well as the change.
// An empty list is sent as an empty array, which leaves the action without a key. The step is
// reported done after the daemon has answered.
ErrorCode setShortcut(BusQuestions& bus, const ActionId& action, const std::vector<std::int32_t>& keys)
{
    sd_bus_message* question = actionQuestion(bus, "setForeignShortcut", action);
    if (question && sd_bus_message_append_array(question, 'i', keys.data(), keys.size() * sizeof(std::int32_t)) < 0)
        question = sd_bus_message_unref(question);
    if (!bus.ask(question))
        return fromErrno(-bus.failure());
    printKeyStepDone();
    return error::success;
}

// The record: the action's id, a line each, a blank line, then its keys as they were.
std::string recordText(const ActionId& action, const std::vector<std::int32_t>& keys)
{
    // The id {"a", "b"} with the keys Print and 65 becomes the lines "a" and "b", a blank line,
    // then "16777225 65 ".
    std::string text;
    for (const std::string& part : action)
        text += part + "\n";
    text += "\n";
    for (const std::int32_t key : keys)
        text += std::to_string(key) + " ";
    return text;
}

// Reads what recordText wrote. A text that ends before the blank line leaves the stream failed, so
// no key is read and the record is refused as one without keys.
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

bool kdeRuns(BusQuestions& bus)
{
    return nameHasOwner(bus, service);
}

std::optional<bool> kdeHoldsPrint(BusQuestions& bus)
{
    const std::optional<ActionId> action = printAction(bus);
    if (!action)
        return std::nullopt;
    return !action->empty();
}

// Asks for the action, then its keys, writes the record and changes the shortcut last. With
// nothing bound to Print it succeeds without writing a record.
ErrorCode takeKdePrintKey()
{
    BusQuestions bus(BusQuestions::Bus::session, personAnswer);
    if (!bus.usable())
        return error::invalidHandle;
    const std::optional<ActionId> action = printAction(bus);
    if (!action)
        return error::invalidData;
    if (action->empty())
        return error::success;
    const std::optional<std::vector<std::int32_t>> keys = shortcutOf(bus, *action);
    // The action's own list has to name Print too; otherwise there would be nothing to take out of
    // it and no place to remember for the give-back.
    if (!keys || std::find(keys->begin(), keys->end(), printKey) == keys->end())
        return error::invalidData;
    // Written before the shortcut changes: if the program ends in between, the next start finds
    // the record and settleKdePrintKey compares it with the binding.
    ErrorCode code = writePrintKeyRecord(recordName, recordText(*action, *keys));
    if (code != error::success)
        return code;
    std::vector<std::int32_t> rest = *keys;
    // The other keys keep their order: {Print, 65} leaves {65}.
    std::erase(rest, printKey);
    if ((code = setShortcut(bus, *action, rest)) != error::success)
        removePrintKeyRecord(recordName);
    return code;
}

// Succeeds at once without a record. The record stays when the bus cannot be used or the change
// fails, so that a later call can try again; one that cannot be parsed is dropped, as no later try
// could use it.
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
    BusQuestions bus(BusQuestions::Bus::session, personAnswer);
    if (!bus.usable())
        return error::invalidHandle;
    const std::optional<ActionId> now = printAction(bus);
    // Print has an owner again, this action or another, and that binding wins over the record. A
    // question that failed does not stop here: the give-back is still tried.
    if (now && !now->empty()) {
        removePrintKeyRecord(recordName);
        return error::success;
    }
    // Print goes back where it stood among the keys the action has now.
    std::vector<std::int32_t> keys = shortcutOf(bus, record->first).value_or(std::vector<std::int32_t>());
    const auto print = std::find(record->second.begin(), record->second.end(), printKey);
    const std::size_t place = print == record->second.end() ? 0 : std::size_t(print - record->second.begin());
    // Recorded {65, Print, 66} puts Print at place 1. If the action now has {67, 68}, the result
    // is {67, Print, 68}; if it has no keys, the place is cut to 0 and Print stands alone.
    keys.insert(keys.begin() + std::ptrdiff_t(std::min(place, keys.size())), printKey);
    const ErrorCode code = setShortcut(bus, record->first, keys);
    if (code == error::success)
        removePrintKeyRecord(recordName);
    return code;
}

bool settleKdePrintKey()
{
    if (!readPrintKeyRecord(recordName))
        return false;
    // Print held again: the take never happened, was undone, or Print was bound anew.
    BusQuestions bus(BusQuestions::Bus::session, personAnswer);
    // A question that fails counts as not held, so the record is kept and the give-back gets its
    // try.
    if (kdeHoldsPrint(bus).value_or(false)) {
        removePrintKeyRecord(recordName);
        return false;
    }
    return true;
}

} // namespace qx::platform::detail
