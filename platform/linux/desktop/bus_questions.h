#pragma once

#include <systemd/sd-bus.h>

#include <cerrno>
#include <chrono>

namespace qx::platform::detail {

// A connection to the system or the session bus for questions that must be
// answered in time. sd_bus_call and sd_bus_flush wait for the connection's
// authentication and greeting with no limit of their own (90 s on a bus that
// took the connection and stalls): here each call has `callTimeout`, all
// included, and the connection is closed without a flush.
class BusQuestions {
public:
    enum class Bus { system, session };
    BusQuestions(Bus bus, std::chrono::milliseconds callTimeout);
    ~BusQuestions();
    BusQuestions(const BusQuestions&) = delete;
    BusQuestions& operator=(const BusQuestions&) = delete;

    // The reply to `member` (valid until the next question), null when the
    // call failed or got no answer in its time. A bus that let one call's
    // time pass is asked nothing more. `startsService`: the bus may start
    // the service for the call.
    template <typename... Arguments>
    sd_bus_message* ask(const char* service, const char* path, const char* interface, const char* member,
        bool startsService, const char* types, Arguments... arguments)
    {
        sd_bus_message* question = nullptr;
        int made = bus_ && !stalled_ ? sd_bus_message_new_method_call(bus_, &question, service, path, interface, member)
                                     : -ENOTCONN;
        if (made >= 0)
            made = sd_bus_message_set_auto_start(question, startsService);
        if (made >= 0)
            made = sd_bus_message_append(question, types, arguments...);
        sd_bus_message* reply = made >= 0 ? send(question) : nullptr;
        sd_bus_message_unref(question);
        return reply;
    }

private:
    sd_bus_message* send(sd_bus_message* question);

    sd_bus* bus_ = nullptr;
    std::chrono::milliseconds callTimeout_;
    bool stalled_ = false;
    sd_bus_message* reply_ = nullptr;
};

} // namespace qx::platform::detail
