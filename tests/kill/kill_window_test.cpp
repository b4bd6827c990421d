// QuilletKill on a desktop: programs found by their windows' titles, and the
// session's own processes kept from being ended.

#include "kill_plugin.h"
#include "qx/platform/spawn.h"
#include "qx/platform/window_list.h"
#include "tests/support/window_manager.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

using namespace qx::killtest;
namespace platform = qx::platform;

namespace {

// Ends a process the test started when the test is left, however it is left.
struct EndOnExit {
    // A reference, so the process must be declared before its guard. Locals are destroyed in
    // reverse order, and the guard then runs while the process object still exists.
    platform::Process& process;
    ~EndOnExit() { process.terminate(); }
};

// The query's row of `pid`, polled until the window is listed (at most 10 s);
// `last` keeps the last answer.
Value rowOf(KillPlugin& plugin, const std::string& text, platform::ProcessId pid, std::string& last)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Raised before each use, so the first query carries 11 and every poll has an id of its own,
    // apart from the 3 that actions use.
    int id = 10;
    // The query runs before the clock is looked at, so it is sent at least once.
    do {
        const Value answer = plugin.result(query(text, ++id));
        last = qx::plugin::json::dump(answer);
        for (const Value& row : answer.get("items").asArray()) {
            if (row.get("id").asString() == "pid-" + std::to_string(pid))
                return row;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    // A null value means the row never appeared. Callers check isNull and print `last` to show
    // what was listed instead.
    return Value();
}

} // namespace

TEST(KillWindow, AnXtermTitleInCompoundTextIsFoundAndShownClean)
{
    // xterm puts a title beyond Latin-1 into WM_NAME as COMPOUND_TEXT only.
    platform::SpawnRequest request("/usr/bin/xterm", {"-T", "Quarterly Budget 预算", "-e", "sleep", "60"});
    // The title is passed as UTF-8 bytes, so xterm needs a UTF-8 locale to read them as the
    // intended characters.
    request.environment = platform::environmentWith({{"LC_ALL", "C.UTF-8"}});
    platform::Process xterm = platform::spawn(request);
    ASSERT_TRUE(xterm.isOpen());
    // Created only after the process is known to be open. The fatal assertions below can leave the
    // test early, and xterm is ended even then.
    const EndOnExit ender{xterm};
    KillPlugin plugin;
    plugin.ask(initialize("en"));
    std::string last;
    const Value row = rowOf(plugin, "预算", xterm.id(), last);
    ASSERT_FALSE(row.isNull()) << "预算 found no xterm " << xterm.id() << ": " << last;
    const std::string subtitle = row.get("subtitle").asString();
    EXPECT_NE(subtitle.find(" · Quarterly Budget 预算"), std::string::npos) << subtitle;
    // COMPOUND_TEXT switches character sets with escape sequences that begin with byte 0x1b. One
    // left in the subtitle would mean the title was passed on undecoded.
    EXPECT_EQ(subtitle.find('\x1b'), std::string::npos) << subtitle;
    EXPECT_NE(row.get("match").asString().find("Quarterly Budget 预算"), std::string::npos);
}

namespace {

// An X client of the test's own: top-level windows that each name a process
// in _NET_WM_PID, as a program sets them up before it maps them.
class OwnWindows {
public:
    OwnWindows()
        : c_(xcb_connect(nullptr, nullptr))
    {
        // Takes the root of the first screen; the windows are created under it and the minimise
        // message is sent to it.
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    // Closing the connection also makes the server destroy the windows created over it, so they
    // need no clean-up of their own.
    ~OwnWindows() { xcb_disconnect(c_); }
    // A copy would hold the same connection and disconnect it a second time.
    OwnWindows(const OwnWindows&) = delete;
    OwnWindows& operator=(const OwnWindows&) = delete;

    // The defaults describe an ordinary window: mapped, without an owner, opaque. Tests fill this
    // by position, as in {true, plain}, so changing the order of the fields changes what those
    // calls mean.
    struct Look {
        bool map = true;
        xcb_window_t owner = XCB_WINDOW_NONE;
        bool cloaked = false; // an opacity of 0
    };

    // Sets all the properties before mapping, because a window manager looks at them when the map
    // request arrives. The process id is written as one 32-bit item read straight from `pid`, so
    // ProcessId has to be 32 bits wide.
    xcb_window_t make(const std::string& title, platform::ProcessId pid, Look look)
    {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, 10, 10, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        set(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, title.data(), title.size());
        set(w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, &pid, 1);
        if (look.owner != XCB_WINDOW_NONE)
            set(w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, &look.owner, 1);
        if (look.cloaked) {
            const std::uint32_t opacity = 0;
            set(w, atom("_NET_WM_WINDOW_OPACITY"), XCB_ATOM_CARDINAL, 32, &opacity, 1);
        }
        if (look.map)
            xcb_map_window(c_, w);
        sync();
        return w;
    }

    // Asks the window manager to minimise a window, as a panel or the window's
    // own minimise button does (ICCCM WM_CHANGE_STATE).
    void minimise(xcb_window_t w)
    {
        // Zeroed first, so the data words that are not set below go out as 0.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = w;
        message.type = atom("WM_CHANGE_STATE");
        message.data.data32[0] = 3; // IconicState
        // Sent to the root window with the substructure masks because the window manager listens
        // there. The target is named inside the message, not by the destination.
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&message));
        sync();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        // xcb replies are allocated with malloc, hence free as the deleter. The 0 for
        // only_if_exists makes the server create an atom that does not exist yet.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void set(
        xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::uint8_t format, const void* data, std::size_t count)
    {
        // `count` is in items of `format` bits, not in bytes: the title passes its length with
        // format 8, a process id passes 1 with format 32.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, format, std::uint32_t(count), data);
    }
    // A round trip: the server handles a connection's requests in order, so once this reply is
    // here the earlier ones have been processed. It does not wait for the window manager, which is
    // why tests still poll after make and minimise.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

bool eventually(const std::function<bool()>& condition)
{
    // The condition is tried before the deadline is checked, so one that already holds returns at
    // once, and one that does not is tried again every 20 ms for about 10 seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::optional<platform::TopLevelWindow> windowOf(platform::ProcessId pid)
{
    // The argument true brings in windows that are not mapped, which a minimised one needs to be
    // found; listedMapped uses the default list instead. Untitled windows are passed over, since a
    // process may own some besides its main one.
    for (const platform::TopLevelWindow& window : platform::listTopLevelWindows(true)) {
        if (window.processId == pid && !window.title.empty())
            return window;
    }
    return std::nullopt;
}

bool listedMapped(xcb_window_t id)
{
    const auto windows = platform::listTopLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [&](const auto& window) { return window.id == id; });
}

// A process of the given name whose parent is `parent`, 0 when none.
platform::ProcessId processNamed(const std::string& name, platform::ProcessId parent)
{
    // The parent is part of the test because the name alone may fit several processes, such as two
    // Xvfb servers.
    for (const platform::ProcessInfo& info : platform::listProcesses()) {
        if (info.name == name && info.parentId == parent)
            return info.id;
    }
    return 0;
}

std::string actionOn(const Value& item)
{
    return R"({"jsonrpc":"2.0","id":3,"method":"action","params":{"action":"kill","text":"","item":)"
        + qx::plugin::json::dump(item) + "}}";
}

bool listsPid(const Value& answer, platform::ProcessId pid)
{
    const auto rows = answer.get("items").asArray();
    return std::any_of(rows.begin(), rows.end(),
        [&](const Value& row) { return row.get("id").asString() == "pid-" + std::to_string(pid); });
}

struct Sleepers {
    std::vector<platform::Process> processes;
    explicit Sleepers(int count)
    {
        // A spawn is not checked here, so a test that needs the process has to notice a failed one
        // itself.
        for (int i = 0; i < count; ++i)
            processes.push_back(platform::spawn({"/bin/sleep", {"60"}}));
    }
    ~Sleepers()
    {
        for (auto& p : processes)
            p.terminate();
    }
};

} // namespace

TEST(KillWindow, AMinimisedProgramIsFoundByItsTitleWhileOwnedCloakedAndWithdrawnWindowsAreNot)
{
    // Started before any window exists, so that every window mapped below comes under its
    // management.
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    platform::SpawnRequest request("/usr/bin/xterm", {"-T", "预算 2025", "-e", "sleep", "60"});
    request.environment = platform::environmentWith({{"LC_ALL", "C.UTF-8"}});
    platform::Process xterm = platform::spawn(request);
    ASSERT_TRUE(xterm.isOpen());
    const EndOnExit ender{xterm};

    // One process for each window, so a process id in the answer tells which title was matched.
    Sleepers sleepers(4);
    OwnWindows own;
    const auto pid = [&](int i) { return sleepers.processes.at(i).id(); };
    const xcb_window_t plain = own.make("plain budget", pid(0), {});
    // Made transient for the plain window, which is what makes it an owned one.
    const xcb_window_t owned = own.make("owned budget", pid(1), {true, plain});
    const xcb_window_t cloaked = own.make("cloaked budget", pid(2), {true, XCB_WINDOW_NONE, true});
    own.make("withdrawn budget", pid(3), {false});
    // Managed, so their look is the manager's answer and not a moment before it.
    ASSERT_TRUE(eventually([&] { return listedMapped(plain) && listedMapped(owned) && listedMapped(cloaked); }));

    std::optional<platform::TopLevelWindow> window;
    // The condition also stores the window it finds, so its id is at hand afterwards. The order
    // matters: `window` is read only once it holds a value.
    ASSERT_TRUE(eventually([&] { return (window = windowOf(xterm.id())) && listedMapped(window->id); }));
    own.minimise(window->id);
    // Looks the window up again on every try, because the copy stored earlier still describes it
    // as it was before the request.
    ASSERT_TRUE(eventually([&] { return (window = windowOf(xterm.id())) && window->hidden && !window->mapped; }))
        << "openbox did not minimise the xterm";

    // Started only after the windows have reached their final state, so the single queries below
    // need no polling.
    KillPlugin plugin;
    plugin.ask(initialize("en"));
    std::string last;
    const Value row = rowOf(plugin, "预算", xterm.id(), last);
    ASSERT_FALSE(row.isNull()) << "预算 found no minimised xterm " << xterm.id() << ": " << last;
    EXPECT_NE(row.get("subtitle").asString().find(" · 预算 2025"), std::string::npos);

    // The plain window is the control: without a title that is found, the three expected absences
    // would also pass if searching by title did not work at all.
    const struct {
        const char* query;
        int sleeper;
        bool listed;
    } cases[] = {{"plain budget", 0, true}, {"owned budget", 1, false}, {"cloaked budget", 2, false},
        {"withdrawn budget", 3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(listsPid(plugin.result(query(c.query)), pid(c.sleeper)), c.listed) << c.query;
}

TEST(KillWindow, TheDisplayServerAndTheWindowManagerAreNeitherOfferedNorEnded)
{
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    // Looks for the session's server as a sibling of the test, so the test has to be run by the
    // process that also started Xvfb. The window manager is looked up as the test's own child,
    // which needs `manager` to be alive.
    const platform::ProcessId server = processNamed("Xvfb", static_cast<platform::ProcessId>(::getppid()));
    const platform::ProcessId windowManager = processNamed("openbox", platform::currentProcessId());
    ASSERT_NE(server, 0u);
    ASSERT_NE(windowManager, 0u);

    // Another X server of the same name that this session does not run on.
    int display[2];
    // O_CLOEXEC keeps both pipe ends out of programs started later; the other server receives only
    // the write end, handed over explicitly as descriptor 3.
    ASSERT_EQ(::pipe2(display, O_CLOEXEC), 0);
    // With -displayfd the server picks a free display itself and writes its number to that
    // descriptor, so it cannot clash with the one in use.
    platform::SpawnRequest otherRequest(
        "/usr/bin/Xvfb", {"-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", "320x200x24"});
    otherRequest.descriptors = {{3, display[1]}};
    platform::Process other = platform::spawn(otherRequest);
    const EndOnExit otherEnder{other};
    ::close(display[1]);
    // It is up once it has written its display's number and an LF (two writes).
    for (char byte = 0; byte != '\n';) {
        pollfd ready{display[0], POLLIN, 0};
        // Waits at most 10 seconds for each byte, so a server that hangs fails the test instead of
        // blocking it.
        ASSERT_GT(::poll(&ready, 1, 10000), 0) << "the other Xvfb did not start";
        // The test has closed its own write end, so if the server dies the read returns 0 and
        // fails here. With that end still open, no end of input would ever be seen.
        ASSERT_EQ(::read(display[0], &byte, 1), 1) << "the other Xvfb did not start";
    }
    ::close(display[0]);

    KillPlugin plugin;
    // A limit of 200 rows makes it unlikely that the two are absent merely because the list was
    // cut short.
    plugin.ask(initialize("en", R"({"maxRows":200})"));
    const Value offered = plugin.result(query(""));
    EXPECT_FALSE(listsPid(offered, server));
    EXPECT_FALSE(listsPid(offered, windowManager));
    // The counterpart with showSystem: both processes appear for the same empty query, so their
    // absence above comes from hiding and not from a failure to see them.
    KillPlugin everything;
    everything.ask(initialize("en", R"({"maxRows":200,"showSystem":true})"));
    const Value all = everything.result(query(""));
    EXPECT_TRUE(listsPid(all, server));
    EXPECT_TRUE(listsPid(all, windowManager));

    for (platform::ProcessId id : {server, windowManager}) {
        // Hiding applies to the empty query only. Asked for by id, the process is listed with a
        // note on why it cannot be ended.
        const auto rows = plugin.result(query(std::to_string(id))).get("items").asArray();
        ASSERT_EQ(rows.size(), 1u) << id;
        EXPECT_NE(rows[0].get("subtitle").asString().find(" · the system needs it; cannot be ended"), std::string::npos)
            << rows[0].get("subtitle").asString();
        // Sends the kill despite the note in the row, since the action itself has to refuse and
        // not rely on the row being left alone.
        const Value answer = plugin.result(actionOn(rows[0]));
        EXPECT_EQ(answer.get("effects").asArray().at(0).get("text").asString(),
            rows[0].get("title").asString()
                + " is one the system cannot run without (ending it stops the system or your desktop session); "
                  "not ended");
        // Opened anew by id after the refusal, to check the process itself and not just the
        // wording of the answer.
        EXPECT_FALSE(platform::Process::open(id).hasExited()) << id;
    }
    // The other server is told by its facts, not by its name: it ends.
    const auto rows = plugin.result(query(std::to_string(other.id()))).get("items").asArray();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].get("subtitle").asString().find("cannot be ended"), std::string::npos);
    EXPECT_EQ(plugin.result(actionOn(rows[0])).get("effects").asArray().at(0).get("text").asString(), "Ended Xvfb");
    // Waits up to 5 seconds for the actual exit, so the notice is not taken as proof by itself.
    EXPECT_TRUE(other.wait(5000));
}
