#include "platform/linux/desktop/screen_hold.h"

#include <systemd/sd-bus.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace qx::platform::detail {

namespace {

constexpr char service[] = "org.freedesktop.ScreenSaver";
constexpr char object[] = "/org/freedesktop/ScreenSaver";
constexpr char interface[] = "org.freedesktop.ScreenSaver";
constexpr std::uint64_t callTimeoutUs = 5'000'000;

// The session's screen saver inhibited on a new connection; none when no
// session bus or no screen saver answers.
sd_bus* inhibitScreenSaver(const std::string& reason, unsigned* cookie)
{
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 || sd_bus_set_method_call_timeout(bus, callTimeoutUs) < 0)
        return sd_bus_flush_close_unref(bus);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::uint32_t value = 0;
    const bool inhibited = sd_bus_call_method(bus, service, object, interface, "Inhibit", &error, &reply, "ss",
                               "Quillet", reason.c_str())
            >= 0
        && sd_bus_message_read(reply, "u", &value) >= 0;
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    if (!inhibited)
        return sd_bus_flush_close_unref(bus);
    *cookie = value;
    return bus;
}

// The X screen saver suspended on a new connection; none without a display
// or its extension.
xcb_connection_t* suspendXScreenSaver()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_query_extension_reply_t* extension
        = xcb_connection_has_error(c) ? nullptr : xcb_get_extension_data(c, &xcb_screensaver_id);
    xcb_generic_error_t* failure = nullptr;
    if (extension && extension->present) {
        failure = xcb_request_check(c, xcb_screensaver_suspend_checked(c, 1));
        if (!failure)
            return c;
        std::free(failure);
    }
    xcb_disconnect(c);
    return nullptr;
}

} // namespace

std::unique_ptr<ScreenHold> ScreenHold::take(const std::string& reason)
{
    std::unique_ptr<ScreenHold> hold(new ScreenHold);
    hold->bus_ = inhibitScreenSaver(reason, &hold->cookie_);
    if (!hold->bus_)
        hold->x_ = suspendXScreenSaver();
    if (!hold->bus_ && !hold->x_)
        return nullptr;
    return hold;
}

ScreenHold::~ScreenHold()
{
    if (bus_) {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_call_method(bus_, service, object, interface, "UnInhibit", &error, nullptr, "u", cookie_);
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(bus_);
    }
    if (x_) {
        xcb_screensaver_suspend(x_, 0);
        xcb_flush(x_);
        xcb_disconnect(x_);
    }
}

} // namespace qx::platform::detail
