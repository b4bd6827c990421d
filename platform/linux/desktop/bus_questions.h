#pragma once

#include <systemd/sd-bus.h>

#include <cerrno>
#include <chrono>
#include <list>

namespace qx::platform::detail {

// How long a question may wait for its answer when a person waits for it,
// off the GUI thread (a setting written, a switch turned). Questions asked
// from the GUI thread or on the road of a capture key get their caller's
// shorter time.
inline constexpr std::chrono::milliseconds personAnswer{5000};

// A connection to the system or the session bus, for questions that are
// answered in time. sd_bus_call and sd_bus_flush wait for the connection's
// authentication and greeting with no limit of their own (90 s on a bus that
// took the connection and stalls): here each question has `callTimeout`, all
// included, and the connection is closed without a flush. A bus that let one
// question's time pass is asked nothing more.
class BusQuestions {
public:
    enum class Bus { system, session };
    BusQuestions(Bus bus, std::chrono::milliseconds callTimeout);
    ~BusQuestions();
    BusQuestions(const BusQuestions&) = delete;
    BusQuestions& operator=(const BusQuestions&) = delete;

    // Whether it may be asked: connected, and no question went unanswered.
    bool usable() const { return bus_ && !stalled_; }

    // The reply to `member` (valid until the next question), null when the
    // call failed or got no answer in its time. `startsService`: the bus may
    // start the service for the call.
    template <typename... Arguments>
    sd_bus_message* ask(const char* service, const char* path, const char* interface, const char* member,
        bool startsService, const char* types, Arguments... arguments)
    {
        sd_bus_message* question = newQuestion(service, path, interface, member, startsService);
        if (question && sd_bus_message_append(question, types, arguments...) < 0)
            question = sd_bus_message_unref(question);
        return ask(question);
    }

    // A question to fill with arguments of any shape, then asked; null when the bus cannot be asked.
    sd_bus_message* newQuestion(
        const char* service, const char* path, const char* interface, const char* member, bool startsService);
    // Asks and frees `question` (null counts as a failed call).
    sd_bus_message* ask(sd_bus_message* question);

    // Why the last question got no reply: 0 when it got one, else a negative
    // errno (-ETIMEDOUT when no answer came in time, the error's own for an
    // error reply).
    int failure() const { return failure_; }
    // Whether the last question's error reply has this name.
    bool failedWith(const char* errorName) const { return sd_bus_error_has_name(&error_, errorName); }

    // Signals that match `rule` go to `handler` from dispatch() on; false
    // when the bus did not install the match in the question's time.
    bool listen(const char* rule, sd_bus_message_handler_t handler, void* data);
    // Readable when something came; dispatch() handles it without waiting.
    int descriptor() const { return bus_ ? sd_bus_get_fd(bus_) : -1; }
    void dispatch();

private:
    struct Listener;
    // 0 once `came` is set, else a negative errno (-ETIMEDOUT at the deadline, after which the bus is stalled).
    int waitUntil(const bool& came, std::chrono::steady_clock::time_point deadline);

    sd_bus* bus_ = nullptr;
    int openFailure_ = -ENOTCONN;
    std::chrono::milliseconds callTimeout_;
    bool stalled_ = false;
    int failure_ = 0;
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
    sd_bus_message* reply_ = nullptr;
    std::list<Listener> listeners_;
};

// Whether a program owns the name on the bus now (no service is started for it).
bool nameHasOwner(BusQuestions& bus, const char* name);

} // namespace qx::platform::detail
