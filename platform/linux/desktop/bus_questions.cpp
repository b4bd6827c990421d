/*
 * Asks services on the system or user bus through sd-bus and waits for each answer within a time
 * limit. A question is built by newQuestion and sent by ask; waitUntil then drives the connection
 * until a callback has set its flag. The reply belongs to BusQuestions and lasts until the next
 * ask, and a wait that runs out sets stalled_, which nothing here clears again. listen installs a
 * signal handler in the same manner, and dispatch delivers what has arrived without waiting.
 */
#include "platform/linux/desktop/bus_questions.h"

#include <cerrno>
#include <cstdint>

namespace qx::platform::detail {

namespace {

// Lives on the stack of ask and is filled in by answered.
struct Answer {
    sd_bus_error* error;
    bool came = false;
    bool timedOut = false; // the library's own limit passed first
    int failure = 0;
    sd_bus_message* reply = nullptr; // null for an error
};

int answered(sd_bus_message* message, void* data, sd_bus_error*)
{
    auto* answer = static_cast<Answer*>(data);
    answer->came = true;
    if (!sd_bus_message_is_method_error(message, nullptr)) {
        // sd-bus drops its message after the callback, so a reference is taken; ask hands it on to
        // reply_.
        answer->reply = sd_bus_message_ref(message);
        return 0;
    }
    answer->timedOut = sd_bus_message_is_method_error(message, SD_BUS_ERROR_TIMEOUT);
    sd_bus_error_copy(answer->error, sd_bus_message_get_error(message));
    const int number = sd_bus_message_get_errno(message);
    // Failures are kept as negative errno values; an error without a number becomes -EIO.
    answer->failure = -(number > 0 ? number : EIO);
    return 0;
}

} // namespace

// One match rule on the bus: signalled passes its signals on to the handler, matchAnswered notes
// how the bus answered the request to install it.
struct BusQuestions::Listener {
    sd_bus_message_handler_t handler;
    void* data;
    bool answered = false;
    bool installed = false;

    static int signalled(sd_bus_message* message, void* listener, sd_bus_error* error)
    {
        auto* self = static_cast<Listener*>(listener);
        return self->handler(message, self->data, error);
    }
    static int matchAnswered(sd_bus_message* message, void* listener, sd_bus_error*)
    {
        auto* self = static_cast<Listener*>(listener);
        self->answered = true;
        self->installed = !sd_bus_message_is_method_error(message, nullptr);
        return 0;
    }
};

BusQuestions::BusQuestions(Bus bus, std::chrono::milliseconds callTimeout)
    : callTimeout_(callTimeout)
{
    // Opening only connects; the authentication goes on with the first question.
    const int opened = bus == Bus::system ? sd_bus_open_system(&bus_) : sd_bus_open_user(&bus_);
    // The reason is kept so that a later ask can report it; bus_ is null from here on.
    if (opened < 0) {
        bus_ = sd_bus_close_unref(bus_);
        openFailure_ = opened;
    }
}

BusQuestions::~BusQuestions()
{
    sd_bus_error_free(&error_);
    sd_bus_message_unref(reply_);
    sd_bus_close_unref(bus_);
}

sd_bus_message* BusQuestions::newQuestion(
    const char* service, const char* path, const char* interface, const char* member, bool startsService)
{
    sd_bus_message* question = nullptr;
    // sd_bus_message_unref returns null, so a failure at any step frees what was built and yields
    // null. ask takes that null and reports the failure.
    if (!usable() || sd_bus_message_new_method_call(bus_, &question, service, path, interface, member) < 0
        || sd_bus_message_set_auto_start(question, startsService) < 0)
        return sd_bus_message_unref(question);
    return question;
}

// Uses up the caller's reference to question and makes the previous reply invalid.
sd_bus_message* BusQuestions::ask(sd_bus_message* question)
{
    reply_ = sd_bus_message_unref(reply_);
    sd_bus_error_free(&error_);
    error_ = SD_BUS_ERROR_NULL;
    if (!question) {
        failure_ = !bus_ ? openFailure_ : stalled_ ? -ETIMEDOUT : -EINVAL;
        return nullptr;
    }
    // The limit is applied twice, by this deadline and by sd-bus for the call itself. Whichever
    // passes first, stalled_ ends up set: waitUntil does it directly, the other way goes through
    // answer.timedOut.
    const auto deadline = std::chrono::steady_clock::now() + callTimeout_;
    Answer answer{&error_};
    sd_bus_slot* slot = nullptr;
    int result = sd_bus_call_async(bus_, &slot, question, answered, &answer,
        std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(callTimeout_).count()));
    sd_bus_message_unref(question);
    if (result >= 0)
        result = waitUntil(answer.came, deadline);
    // Cancels a call still under way; a late answer would otherwise write into the answer of a
    // finished stack frame.
    sd_bus_slot_unref(slot);
    stalled_ = stalled_ || answer.timedOut;
    failure_ = result < 0 ? result : answer.failure;
    reply_ = answer.reply;
    return reply_;
}

bool BusQuestions::listen(const char* rule, sd_bus_message_handler_t handler, void* data)
{
    if (!usable())
        return false;
    const auto deadline = std::chrono::steady_clock::now() + callTimeout_;
    // Kept with the connection: its match stays installed until the connection closes.
    Listener& listener = listeners_.emplace_back(Listener{handler, data});
    // The bus holds the address of listener, so entries of listeners_ must not move when others
    // are added. Success needs the request sent, answered in time and accepted.
    return sd_bus_add_match_async(bus_, nullptr, rule, &Listener::signalled, &Listener::matchAnswered, &listener) >= 0
        && waitUntil(listener.answered, deadline) >= 0 && listener.installed;
}

void BusQuestions::dispatch()
{
    if (bus_)
        while (sd_bus_process(bus_, nullptr) > 0) { }
}

int BusQuestions::waitUntil(const bool& came, std::chrono::steady_clock::time_point deadline)
{
    int result = 0;
    while (result >= 0 && !came) {
        // Worked out afresh in each round, so unrelated traffic cannot stretch the deadline. came
        // changes inside sd_bus_process, which runs the callbacks.
        const auto left
            = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now())
                  .count();
        if (left <= 0) {
            stalled_ = true;
            return -ETIMEDOUT;
        }
        // Waits only when nothing was left to process, because messages already read in would not
        // wake the wait.
        if ((result = sd_bus_process(bus_, nullptr)) == 0)
            result = sd_bus_wait(bus_, std::uint64_t(left));
    }
    return result < 0 ? result : 0;
}

bool nameHasOwner(BusQuestions& bus, const char* name)
{
    sd_bus_message* reply = bus.ask(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", false, "s", name);
    // sd-bus stores a "b" as an int, so a bool would be too small.
    int owned = 0;
    return reply && sd_bus_message_read(reply, "b", &owned) >= 0 && owned;
}

} // namespace qx::platform::detail
