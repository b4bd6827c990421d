/*
 * Drives a mock of the desktop portal on a private session bus: tests change its appearance
 * settings, read the file dialogs a program asked for and answer them. Each method connects anew
 * and calls the template's own methods on the mock interface, so what the dialogs were asked is
 * kept in the mock's process and not here.
 */
#include "tests/platform/desktop/mock_portal.h"

#include <systemd/sd-bus.h>

#include <thread>

namespace qx::testhost {

namespace {

constexpr char service[] = "org.freedesktop.portal.Desktop";
constexpr char object[] = "/org/freedesktop/portal/desktop";
constexpr char mockInterface[] = "org.freedesktop.DBus.Mock";

} // namespace

MockPortal::MockPortal(const std::string& parameters)
    : mock_("quillet-portal", {"--session", "-t", QUILLET_PORTAL_TEMPLATE, "-p", parameters},
        "DBUS_SESSION_BUS_ADDRESS", service)
{
}

bool MockPortal::setColorScheme(std::uint32_t scheme) const
{
    BusConnection bus(address());
    // The variant takes its type before its value, here "u" for an unsigned number.
    return bus.get()
        && sd_bus_call_method(bus.get(), service, object, mockInterface, "SetAppearance", nullptr, nullptr, "sv",
               "color-scheme", "u", scheme)
        >= 0;
}

bool MockPortal::setAccent(double red, double green, double blue) const
{
    BusConnection bus(address());
    // An array inside the variant also needs its length: "ad" is followed by 3 and then the three
    // doubles.
    return bus.get()
        && sd_bus_call_method(bus.get(), service, object, mockInterface, "SetAppearance", nullptr, nullptr, "sv",
               "accent-color", "ad", 3, red, green, blue)
        >= 0;
}

bool MockPortal::setFileChooser(std::uint32_t version) const
{
    BusConnection bus(address());
    return bus.get()
        && sd_bus_call_method(
               bus.get(), service, object, mockInterface, "SetFileChooser", nullptr, nullptr, "u", version)
        >= 0;
}

std::vector<json::Value> MockPortal::fileCalls() const
{
    BusConnection bus(address());
    sd_bus_message* reply = nullptr;
    const char* text = nullptr;
    std::vector<json::Value> calls;
    // The calls come as one JSON text that points into the reply, so it is parsed before the reply
    // is released. If a step fails the list stays empty.
    if (bus.get()
        && sd_bus_call_method(bus.get(), service, object, mockInterface, "FileCalls", nullptr, &reply, "") >= 0
        && sd_bus_message_read(reply, "s", &text) >= 0)
        if (const std::optional<json::Value> all = json::parse(text))
            calls = all->asArray();
    sd_bus_message_unref(reply);
    return calls;
}

bool MockPortal::waitFileCalls(std::size_t count, std::chrono::milliseconds within) const
{
    const auto deadline = Clock::now() + within;
    // More calls than asked for are enough too; only fewer keep it waiting.
    while (fileCalls().size() < count) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms); // polls the mock
    }
    return true;
}

bool MockPortal::respond(
    std::uint32_t response, const std::vector<std::string>& uris, const std::string& filterName) const
{
    BusConnection bus(address());
    sd_bus_message* request = nullptr;
    sd_bus_message* reply = nullptr;
    int answered = 0;
    // The message is built piece by piece because the number of URIs is known only at run time.
    // Once a step fails, ok keeps all later ones from running, so a request that was never created
    // is not touched.
    bool ok = bus.get()
        && sd_bus_message_new_method_call(bus.get(), &request, service, object, mockInterface, "Respond") >= 0
        && sd_bus_message_append(request, "u", response) >= 0 && sd_bus_message_open_container(request, 'a', "s") >= 0;
    for (const std::string& uri : uris)
        ok = ok && sd_bus_message_append(request, "s", uri.c_str()) >= 0;
    // The array is closed even when it holds no URI, as for a cancelled dialog. A timeout of 0
    // means the library's default.
    ok = ok && sd_bus_message_close_container(request) >= 0
        && sd_bus_message_append(request, "s", filterName.c_str()) >= 0
        && sd_bus_call(bus.get(), request, 0, nullptr, &reply) >= 0 && sd_bus_message_read(reply, "b", &answered) >= 0;
    sd_bus_message_unref(reply);
    sd_bus_message_unref(request);
    // Sending the call is not enough: the mock must also have answered true.
    return ok && answered;
}

} // namespace qx::testhost
