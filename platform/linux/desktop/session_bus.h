#pragma once

#include <systemd/sd-bus.h>

// One call's connection to the session bus and what it leaves to free.
namespace qx::platform::detail {

class SessionBusCall {
public:
    SessionBusCall();
    ~SessionBusCall();
    SessionBusCall(const SessionBusCall&) = delete;
    SessionBusCall& operator=(const SessionBusCall&) = delete;

    bool connected() const { return bus_ != nullptr; }
    sd_bus* bus() const { return bus_; }
    sd_bus_error* error() { return &error_; }
    sd_bus_message** reply() { return &reply_; }
    // Frees the last reply and error for the next call.
    void next();

private:
    sd_bus* bus_ = nullptr;
    sd_bus_error error_ = SD_BUS_ERROR_NULL;
    sd_bus_message* reply_ = nullptr;
};

// Whether a program owns the name on the session bus now (no service is started for it).
bool sessionNameHasOwner(const char* name);

} // namespace qx::platform::detail
