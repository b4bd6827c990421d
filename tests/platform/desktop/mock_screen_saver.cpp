/*
 * Runs a mock of the session's screen saver on a private session bus and reads back which calls
 * reached it. The constructor starts the bus and then defines Inhibit and UnInhibit; the mock logs
 * each call, and the waiting method polls that log.
 */
#include "tests/platform/desktop/mock_screen_saver.h"

#include <systemd/sd-bus.h>

#include <thread>

namespace qx::testhost {

namespace {

constexpr char service[] = "org.freedesktop.ScreenSaver";
constexpr char object[] = "/org/freedesktop/ScreenSaver";
constexpr char mockInterface[] = "org.freedesktop.DBus.Mock";

} // namespace

MockScreenSaver::MockScreenSaver()
    : mock_("quillet-screen-saver", {"--session", service, object, service}, "DBUS_SESSION_BUS_ADDRESS", service)
{
    // Methods can be added only once the mock owns its name; until then running_ stays false.
    if (!mock_.running())
        return;
    BusConnection bus(address());
    // Both methods must be in place before running() is true. Inhibit takes two texts and answers
    // 7; UnInhibit takes that number and answers nothing.
    running_ = bus.get()
        && sd_bus_call_method(bus.get(), service, object, mockInterface, "AddMethod", nullptr, nullptr, "sssss",
               service, "Inhibit", "ss", "u", "ret = 7")
            >= 0
        && sd_bus_call_method(bus.get(), service, object, mockInterface, "AddMethod", nullptr, nullptr, "sssss",
               service, "UnInhibit", "u", "", "")
            >= 0;
}

std::vector<long long> MockScreenSaver::calls(const std::string& method) const
{
    std::vector<long long> found;
    BusConnection bus(address());
    sd_bus_message* reply = nullptr;
    if (bus.get()
        && sd_bus_call_method(
               bus.get(), service, object, mockInterface, "GetMethodCalls", nullptr, &reply, "s", method.c_str())
            >= 0
        && sd_bus_message_enter_container(reply, 'a', "(tav)") >= 0) {
        // Each entry is a time and an array of variants, the arguments. The time is of no use
        // here, but must be read to get to the array behind it.
        while (sd_bus_message_enter_container(reply, 'r', "tav") > 0) {
            std::uint64_t when = 0;
            sd_bus_message_read(reply, "t", &when);
            long long first = -1;
            sd_bus_message_enter_container(reply, 'a', "v");
            char type = 0;
            const char* contents = nullptr;
            // Looks at the type before reading, since the first argument may be missing or no
            // number. UnInhibit(7) is listed as 7; a call that starts with a text is listed as -1.
            if (sd_bus_message_peek_type(reply, &type, &contents) > 0 && contents && contents[0] == 'u') {
                std::uint32_t number = 0;
                sd_bus_message_read(reply, "v", "u", &number);
                first = number;
            }
            sd_bus_message_exit_container(reply);
            sd_bus_message_exit_container(reply);
            found.push_back(first);
        }
    }
    sd_bus_message_unref(reply);
    return found;
}

bool MockScreenSaver::waitCalls(const std::string& method, std::size_t count) const
{
    const auto deadline = Clock::now() + 10s;
    // Waits for the exact count, so a method called too often fails the wait as well.
    while (calls(method).size() != count) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace qx::testhost
