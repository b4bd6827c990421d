#include "platform/linux/desktop/bus_questions.h"

#include <cerrno>
#include <cstdint>

namespace qx::platform::detail {

namespace {

struct Answer {
    bool came = false;
    bool timedOut = false; // the library's own limit passed first
    sd_bus_message* reply = nullptr; // null for an error
};

int answered(sd_bus_message* message, void* data, sd_bus_error*)
{
    auto* answer = static_cast<Answer*>(data);
    answer->came = true;
    answer->timedOut = sd_bus_message_is_method_error(message, SD_BUS_ERROR_TIMEOUT);
    if (!sd_bus_message_is_method_error(message, nullptr))
        answer->reply = sd_bus_message_ref(message);
    return 0;
}

} // namespace

BusQuestions::BusQuestions(Bus bus, std::chrono::milliseconds callTimeout)
    : callTimeout_(callTimeout)
{
    // Opening only connects; the authentication goes on with the first call.
    if ((bus == Bus::system ? sd_bus_open_system(&bus_) : sd_bus_open_user(&bus_)) < 0)
        bus_ = sd_bus_close_unref(bus_);
}

BusQuestions::~BusQuestions()
{
    sd_bus_message_unref(reply_);
    sd_bus_close_unref(bus_);
}

sd_bus_message* BusQuestions::send(sd_bus_message* question)
{
    reply_ = sd_bus_message_unref(reply_);
    const auto deadline = std::chrono::steady_clock::now() + callTimeout_;
    const auto left = [deadline] {
        return std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    };
    Answer answer;
    sd_bus_slot* slot = nullptr;
    int result = sd_bus_call_async(bus_, &slot, question, answered, &answer, std::uint64_t(left()));
    while (result >= 0 && !answer.came) {
        const auto wait = left();
        if (wait <= 0)
            result = -ETIMEDOUT;
        else if ((result = sd_bus_process(bus_, nullptr)) == 0)
            result = sd_bus_wait(bus_, std::uint64_t(wait));
    }
    sd_bus_slot_unref(slot);
    stalled_ = result == -ETIMEDOUT || answer.timedOut;
    reply_ = answer.reply;
    return reply_;
}

} // namespace qx::platform::detail
