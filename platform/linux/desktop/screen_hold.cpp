/*
 * Blocks the screen saver through the session bus first and through the X screen saver extension
 * when that fails. take() tries the two in that order and keeps the one that worked, so at most
 * one of bus_ and x_ is set, and the destructor withdraws whichever it finds.
 */
#include "platform/linux/desktop/screen_hold.h"

#include "platform/linux/desktop/bus_questions.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace qx::platform::detail {

namespace {

constexpr char service[] = "org.freedesktop.ScreenSaver";
constexpr char object[] = "/org/freedesktop/ScreenSaver";
constexpr char interface[] = "org.freedesktop.ScreenSaver";

// The session's screen saver inhibited on a new connection; none when no
// session bus or no screen saver answers in time.
std::unique_ptr<BusQuestions> inhibitScreenSaver(const std::string& reason, unsigned* cookie)
{
    auto bus = std::make_unique<BusQuestions>(BusQuestions::Bus::session, personAnswer);
    sd_bus_message* reply = bus->ask(service, object, interface, "Inhibit", true, "ss", "Quillet", reason.c_str());
    std::uint32_t value = 0;
    if (!reply || sd_bus_message_read(reply, "u", &value) < 0)
        return nullptr;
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
    // The extension data belongs to the connection and is not freed here.
    const xcb_query_extension_reply_t* extension
        = xcb_connection_has_error(c) ? nullptr : xcb_get_extension_data(c, &xcb_screensaver_id);
    xcb_generic_error_t* failure = nullptr;
    if (extension && extension->present) {
        // The checked form waits for the server's verdict, so a refusal is known before the
        // connection is handed out.
        failure = xcb_request_check(c, xcb_screensaver_suspend_checked(c, 1));
        if (!failure)
            return c;
        std::free(failure);
    }
    // xcb_connect gives an object even when connecting failed, so that case too must be
    // disconnected.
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
    // This runs before the member bus_ is destroyed, so the cookie goes back on the connection
    // that obtained it.
    if (bus_)
        bus_->ask(service, object, interface, "UnInhibit", true, "u", cookie_);
    if (x_) {
        xcb_screensaver_suspend(x_, 0);
        // xcb_disconnect does not send buffered requests; without the flush the resume could be
        // lost.
        xcb_flush(x_);
        xcb_disconnect(x_);
    }
}

} // namespace qx::platform::detail
