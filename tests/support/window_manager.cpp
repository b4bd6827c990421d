#include "tests/support/window_manager.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace qx::testsupport {
namespace {

// A loaded machine may take many seconds to start the manager.
constexpr auto startLimit = std::chrono::seconds(30);
constexpr auto endLimit = std::chrono::seconds(10);
constexpr auto termLimit = std::chrono::seconds(5);

class Connection {
public:
    Connection()
        : c_(xcb_connect(nullptr, nullptr))
    {
    }
    ~Connection() { xcb_disconnect(c_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool usable() const { return !xcb_connection_has_error(c_); }
    xcb_connection_t* get() const { return c_; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }

    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

    // The windows a property of the root lists.
    std::vector<xcb_window_t> rootWindows(const char* property) const
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root(), atom(property), XCB_ATOM_WINDOW, 0, 4096), nullptr);
        std::vector<xcb_window_t> windows;
        if (reply && reply->format == 32) {
            const auto* items = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            windows.assign(items, items + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return windows;
    }

    bool exists(xcb_window_t window) const
    {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        std::free(geometry);
        return geometry != nullptr;
    }

    bool lists(xcb_window_t client) const
    {
        const std::vector<xcb_window_t> clients = rootWindows("_NET_CLIENT_LIST");
        return std::find(clients.begin(), clients.end(), client) != clients.end();
    }

    // A plain top-level window, mapped: one the manager should take.
    xcb_window_t mapProbe() const
    {
        const xcb_window_t window = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root(), 0, 0, 64, 64, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(c_, window);
        xcb_flush(c_);
        return window;
    }

    // The first value of a CARDINAL property of the root; -1 without one.
    long rootCardinal(const char* property) const
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, root(), atom(property), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        long value = -1;
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
            value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
        return value;
    }

    // A message to the manager about the root, as pagers send them.
    void tellManager(const char* type, std::uint32_t value) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = root();
        event.type = atom(type);
        event.data.data32[0] = value;
        xcb_send_event(c_, 0, root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
        xcb_flush(c_);
    }

    void destroy(xcb_window_t window) const
    {
        xcb_destroy_window(c_, window);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
};

bool announced(const Connection& x)
{
    const std::vector<xcb_window_t> check = x.rootWindows("_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && x.exists(check.front());
}

// Polls `done` until it holds, `failed` holds or the limit passes.
bool until(const std::function<bool()>& done, const std::function<bool()>& failed, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (failed() || std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace

bool managerCaughtUp()
{
    const Connection x;
    if (!x.usable())
        return false;
    const std::uint32_t wanted = x.rootCardinal("_NET_NUMBER_OF_DESKTOPS") == 5 ? 6 : 5;
    x.tellManager("_NET_NUMBER_OF_DESKTOPS", wanted);
    return until([&] { return x.rootCardinal("_NET_NUMBER_OF_DESKTOPS") == long(wanted); }, [] { return false; },
        std::chrono::seconds(10));
}

bool windowManagerRuns()
{
    const Connection x;
    return x.usable() && announced(x);
}

WindowManager::WindowManager()
{
    const Connection x;
    if (!x.usable()) {
        failure_ = "no X display to manage";
        return;
    }
    char name[] = "openbox";
    char noSession[] = "--sm-disable";
    char* argv[] = {name, noSession, nullptr};
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0) {
        pid_ = 0;
        failure_ = "openbox could not be started";
        return;
    }
    const auto ended = [this] {
        if (waitpid(pid_, nullptr, WNOHANG) != pid_)
            return false;
        pid_ = 0;
        failure_ = "openbox ended while starting";
        return true;
    };
    if (!until([&] { return announced(x); }, ended, startLimit)) {
        if (failure_.empty())
            failure_ = "openbox did not announce itself";
        return;
    }
    // A window mapped just after the announcement can be missed for good:
    // probes are mapped anew, each given longer, until one is taken.
    xcb_window_t probe = 0;
    bool taken = false;
    const auto end = std::chrono::steady_clock::now() + startLimit;
    for (auto wait = std::chrono::milliseconds(250);
         !taken && failure_.empty() && std::chrono::steady_clock::now() < end;
         wait = std::min(wait * 2, std::chrono::milliseconds(4000))) {
        probe = x.mapProbe();
        taken = until([&] { return x.lists(probe); }, ended, wait);
        x.destroy(probe);
    }
    if (!taken) {
        if (failure_.empty())
            failure_ = "openbox announced itself but took no window";
        return;
    }
    // The probe leaves the list before the tests' own windows come.
    if (!until([&] { return !x.lists(probe); }, ended, startLimit) && failure_.empty())
        failure_ = "openbox kept a destroyed window in its list";
}

WindowManager::~WindowManager()
{
    if (pid_ <= 0)
        return;
    // openbox can miss a SIGTERM that lands just before it polls and then sleeps
    // until an event comes; a manager that has not ended by then is killed.
    kill(pid_, SIGTERM);
    const auto exited = [this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; };
    if (!until(exited, [] { return false; }, termLimit)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The server drops the manager's check window once it has seen the connection close.
    until([] { return !windowManagerRuns(); }, [] { return false; }, endLimit);
}

} // namespace qx::testsupport
