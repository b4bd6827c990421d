// The PrtScn key on desktops that bind it themselves, with the real launcher
// and library under the stand-in host: openbox with its stock rc.xml, Xfce's
// xfconfd and KDE's kglobalaccel on a session bus of the test's own, and a
// key another program holds.
#include "controller_run.h"
#include "x_keys.h"

#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <systemd/sd-bus.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

using namespace qx::testhost;
namespace fs = std::filesystem;

namespace {

constexpr xcb_keysym_t printKey = 0xff61;
constexpr char stockFile[] = "/etc/xdg/openbox/rc.xml";

// The stock file's own Print binding, as it stands there.
constexpr char stockBinding[] = "  <keybind key=\"Print\">\n"
                                "    <action name=\"Execute\"><command>scrot</command></action>\n"
                                "  </keybind>\n";

// Sets an environment variable of this process (which openbox inherits) for a scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A session bus of the test's own, for the desktop's services it starts on demand.
class PrivateBus {
public:
    PrivateBus()
    {
        PluginProcess::Options options;
        options.program = "/usr/bin/dbus-daemon";
        options.arguments = {"--session", "--nofork", "--print-address=1"};
        daemon_ = std::make_unique<PluginProcess>(options);
        address_ = daemon_->nextLine(10s).value_or("");
    }
    ~PrivateBus() { sd_bus_flush_close_unref(bus_); }
    const std::string& address() const { return address_; }

    // A method call as another program makes it; the reply's first string or
    // the error's name, "" for a reply without strings.
    std::string call(const char* service, const char* object, const char* interface, const char* method,
        const std::function<int(sd_bus_message*)>& append)
    {
        if (!bus_
            && (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address_.c_str()) < 0
                || sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0))
            return "no bus";
        sd_bus_message* request = nullptr;
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        std::string answer;
        if (sd_bus_message_new_method_call(bus_, &request, service, object, interface, method) < 0
            || append(request) < 0)
            answer = "bad request";
        else if (sd_bus_call(bus_, request, 30'000'000, &error, &reply) < 0)
            answer = error.name ? error.name : "failed";
        else
            answer = firstString(reply);
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        sd_bus_message_unref(request);
        return answer;
    }

private:
    // The first string in the message, looking into variants and arrays.
    static std::string firstString(sd_bus_message* m)
    {
        for (;;) {
            char type = 0;
            const char* contents = nullptr;
            if (sd_bus_message_peek_type(m, &type, &contents) <= 0)
                return "";
            if (type == 's') {
                const char* text = nullptr;
                sd_bus_message_read_basic(m, 's', &text);
                return text;
            }
            if (type == 'v' || type == 'a' || type == 'r') {
                if (sd_bus_message_enter_container(m, type, contents) <= 0)
                    return "";
                continue;
            }
            if (sd_bus_message_skip(m, nullptr) < 0)
                return "";
        }
    }

    std::unique_ptr<PluginProcess> daemon_;
    std::string address_;
    sd_bus* bus_ = nullptr;
};

// A desktop service of the test's own on the bus: it takes a name and
// answers each method call only when the test says.
class HeldService {
public:
    HeldService(const std::string& address, const char* name)
    {
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0
            || sd_bus_start(bus_) < 0 || sd_bus_request_name(bus_, name, 0) < 0)
            bus_ = sd_bus_flush_close_unref(bus_);
    }
    ~HeldService() { close(); }
    explicit operator bool() const { return bus_ != nullptr; }

    // The next method call made to it, held unanswered; null when none comes in time.
    sd_bus_message* nextCall(std::chrono::milliseconds within)
    {
        const auto deadline = Clock::now() + within;
        while (bus_ && Clock::now() < deadline) {
            sd_bus_message* m = nullptr;
            if (sd_bus_process(bus_, &m) < 0)
                return nullptr;
            if (m && sd_bus_message_is_method_call(m, nullptr, nullptr) > 0)
                return m;
            sd_bus_message_unref(m);
            sd_bus_wait(bus_, 100'000); // woken by the next message
        }
        return nullptr;
    }
    void replyString(sd_bus_message* call, const char* text)
    {
        sd_bus_reply_method_return(call, "v", "s", text);
        sd_bus_message_unref(call);
    }
    // Leaves the bus: calls still held fail at once.
    void close() { bus_ = sd_bus_flush_close_unref(bus_); }

private:
    sd_bus* bus_ = nullptr;
};

constexpr char xfconf[] = "org.xfce.Xfconf";
constexpr char shortcuts[] = "xfce4-keyboard-shortcuts";
constexpr char printCommand[] = "/commands/custom/Print";

std::string xfconfPrint(PrivateBus& bus)
{
    return bus.call(xfconf, "/org/xfce/Xfconf", xfconf, "GetProperty",
        [](sd_bus_message* m) { return sd_bus_message_append(m, "ss", shortcuts, printCommand); });
}

std::string setXfconfPrint(PrivateBus& bus, const char* command)
{
    return bus.call(xfconf, "/org/xfce/Xfconf", xfconf, "SetProperty", [command](sd_bus_message* m) {
        return sd_bus_message_append(m, "ssv", shortcuts, printCommand, "s", command);
    });
}

constexpr char kglobalaccel[] = "org.kde.kglobalaccel";
constexpr std::int32_t qtPrintKey = 0x01000009;

int appendSpectacle(sd_bus_message* m)
{
    return sd_bus_message_append(m, "as", 4, "org.kde.spectacle.desktop", "_launch", "Spectacle", "Launch Spectacle");
}

std::string kdeAction(PrivateBus& bus, std::int32_t key)
{
    return bus.call(kglobalaccel, "/kglobalaccel", "org.kde.KGlobalAccel", "action",
        [key](sd_bus_message* m) { return sd_bus_message_append(m, "i", key); });
}

// The screenshot tool's shortcut set to keys, as its own settings page sets it.
std::string setSpectacleKeys(PrivateBus& bus, const std::vector<std::int32_t>& keys)
{
    return bus.call(kglobalaccel, "/kglobalaccel", "org.kde.KGlobalAccel", "setShortcut", [&](sd_bus_message* m) {
        int result = appendSpectacle(m);
        if (result >= 0)
            result = sd_bus_message_append_array(m, 'i', keys.data(), keys.size() * sizeof(std::int32_t));
        return result < 0 ? result : sd_bus_message_append(m, "u", 2u);
    });
}

class PrintKeyDesktop : public ControllerRun {
protected:
    std::unique_ptr<StandInHost> startOnDesktop(
        const std::string& bus = {}, const std::map<std::string, std::string>& environment = {})
    {
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment.insert(environment.begin(), environment.end());
        options.environment["HOME"] = home.path();
        options.environment["XDG_CONFIG_HOME"] = home / "config";
        options.environment["XDG_STATE_HOME"] = home / "state";
        options.environment["GSETTINGS_BACKEND"] = "memory";
        options.unset = {"QX_PLATFORM_ROOT"};
        if (bus.empty())
            options.unset.push_back("DBUS_SESSION_BUS_ADDRESS");
        else
            options.environment["DBUS_SESSION_BUS_ADDRESS"] = bus;
        auto host = std::make_unique<StandInHost>(std::move(options));
        EXPECT_TRUE(host->initialize({{"dataDir", data.path()}, {"locale", "zh"}}));
        return host;
    }

    // Print reaches the plug-in: a capture comes up, and Esc ends it.
    static bool printStartsACapture(StandInHost& host)
    {
        const pid_t pid = host.process().pid();
        const bool shown = eventually(
            [&] {
                // Pressed again only when no overlay came: a second press over a slow
                // overlay would be a key of the capture's own.
                XKeys().type({printKey});
                return eventually([&] { return overlayTakesThePointer(pid); }, 10s);
            },
            40s);
        // Escape again only while the overlay stays: one typed as it came up, before it
        // held the keyboard on a busy desktop, went to the window that had the focus.
        return shown && eventually(
                   [&] {
                       XKeys().type({0xff1b});
                       return eventually([&] { return !overlayTakesThePointer(pid); }, 10s);
                   },
                   40s);
    }

    // Whether Print is free to grab: no one else holds it.
    static bool printFree()
    {
        XKeys probe;
        if (!probe.grab(0, printKey))
            return false;
        probe.ungrab(0, printKey);
        return true;
    }
};

} // namespace

// openbox as installed binds Print to a screenshot program: the plug-in takes
// the binding out of a user file made from the stock one, Print then starts a
// capture, and at the end the user's folder is as it was and openbox holds
// Print again. Under openbox, and under openbox with a compositor.
TEST_F(PrintKeyDesktop, OpenboxsStockBindingIsTakenOverAndGivenBack)
{
    const std::string stock = readFile(stockFile);
    const std::size_t at = stock.find(stockBinding);
    ASSERT_NE(at, std::string::npos) << "openbox's stock rc.xml binds Print";
    const std::string taken = stock.substr(0, at) + stock.substr(at + std::strlen(stockBinding));
    const fs::path userFile = home / "config/openbox/rc.xml";

    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "openbox with xcompmgr" : "openbox");
        ScopedVariable config("XDG_CONFIG_HOME", home / "config");
        qx::testsupport::WindowManager manager;
        ASSERT_TRUE(manager.manages()) << manager.failure();
        std::optional<qx::testsupport::Compositor> compositor;
        if (composited) {
            ASSERT_TRUE(compositor.emplace().up());
        }
        ASSERT_FALSE(printFree()) << "openbox holds Print";

        writeSettings("PrintScreen=true\n");
        auto host = startOnDesktop();
        ASSERT_TRUE(eventually([&] { return fs::exists(userFile); }, 30s)) << host->process().fullLog();
        EXPECT_EQ(readFile(userFile), taken) << "the stock file less its Print binding, byte for byte";
        EXPECT_TRUE(eventually(
            [&] { return readFile(data / "capture.ini").find("PrintScreenBefore=1") != std::string::npos; }));

        ASSERT_TRUE(printStartsACapture(*host)) << host->process().fullLog();
        EXPECT_EQ(host->process().fullLog(0ms).find("快捷键不可用"), std::string::npos);

        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
        EXPECT_FALSE(fs::exists(userFile)) << "the file made for the take-over goes again";
        EXPECT_FALSE(fs::exists(home / "state/quillet/print-key-openbox"));
        EXPECT_TRUE(eventually([&] { return !printFree(); })) << "openbox binds Print again";
        EXPECT_EQ(readFile(data / "capture.ini").find("PrintScreenBefore=1"), std::string::npos);
    }
}

// A user's own rc.xml, reached through a link, is edited only in its binding
// and given back exactly: the link comes back, the file it names never changes.
TEST_F(PrintKeyDesktop, AUsersLinkedRcXmlIsGivenBackAsItWas)
{
    std::string own = readFile(stockFile);
    own.insert(
        own.find("<keyboard>") + 10, "\n  <!-- mine -->\n  <keybind key=\"W-p\"><action name=\"Exit\"/></keybind>");
    const fs::path dotfile = home / "dotfiles/rc.xml";
    fs::create_directories(dotfile.parent_path());
    std::ofstream(dotfile) << own;
    const fs::path userFile = home / "config/openbox/rc.xml";
    fs::create_directories(userFile.parent_path());
    fs::create_symlink(dotfile, userFile);

    ScopedVariable config("XDG_CONFIG_HOME", home / "config");
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    writeSettings("PrintScreen=true\n");
    auto host = startOnDesktop();
    ASSERT_TRUE(eventually([&] { return !fs::is_symlink(userFile); }, 30s)) << host->process().fullLog();
    const std::string edited = readFile(userFile);
    EXPECT_EQ(edited.find("key=\"Print\""), std::string::npos);
    EXPECT_NE(edited.find("<!-- mine -->"), std::string::npos);
    EXPECT_EQ(readFile(dotfile), own) << "never written through the link";

    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    EXPECT_TRUE(fs::is_symlink(userFile));
    EXPECT_EQ(fs::read_symlink(userFile), dotfile);
    EXPECT_EQ(readFile(dotfile), own);
    EXPECT_TRUE(eventually([&] { return !printFree(); })) << "openbox binds Print again";
}

// A run killed after each change a take or a give-back makes, whatever
// their number (for openbox the record, the rc.xml and its reload, then the
// rc.xml, the reload and the record's removal): the next run settles what it
// left, Print reaches it, and after its give-back the user's rc.xml is byte
// for byte what it was.
TEST_F(PrintKeyDesktop, ARunKilledBetweenAnyTwoChangesLeavesTheUsersRcXmlAsItWas)
{
    std::string own = readFile(stockFile);
    own.insert(own.find("<keyboard>") + 10, "\n  <!-- mine -->");
    const fs::path userFile = home / "config/openbox/rc.xml";
    fs::create_directories(userFile.parent_path());
    std::ofstream(userFile) << own;
    const auto taken = [&] { return readFile(userFile).find("key=\"Print\"") == std::string::npos; };

    ScopedVariable config("XDG_CONFIG_HOME", home / "config");
    qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    writeSettings("PrintScreen=true\n");
    for (int step = 1;; ++step) {
        SCOPED_TRACE("killed after change " + std::to_string(step));
        ASSERT_LT(step, 30) << "a run without a kill ends the steps";
        auto killed = startOnDesktop({}, {{"QUILLET_TEST_PRINT_KEY_KILL_STEP", std::to_string(step)}});
        EXPECT_TRUE(eventually([&] { return killed->process().waitExit(0ms) || taken(); }, 30s));
        killed->process().closeInput(); // the rest of the take, then the give-back
        const std::optional<int> exit = killed->process().waitExit(30s);
        if (exit == 0) {
            EXPECT_GT(step, 6) << "the take and the give-back of openbox count six changes at least";
            EXPECT_EQ(readFile(userFile), own);
            break;
        }
        EXPECT_EQ(exit, 128 + SIGKILL) << killed->process().fullLog();

        auto host = startOnDesktop();
        EXPECT_TRUE(printStartsACapture(*host)) << host->process().fullLog();
        EXPECT_TRUE(taken());
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(30s), 0);
        EXPECT_EQ(readFile(userFile), own);
        EXPECT_FALSE(fs::exists(home / "state/quillet/print-key-openbox"));
        EXPECT_TRUE(eventually([&] { return !printFree(); })) << "openbox binds Print again";
        EXPECT_EQ(readFile(data / "capture.ini").find("PrintScreenBefore=1"), std::string::npos);
    }
}

// A key another program holds, on a desktop with no binding to take: the
// settings row says so and one notice tells it.
TEST_F(PrintKeyDesktop, APrintKeyHeldElsewhereIsToldOnce)
{
    XKeys otherProgram;
    ASSERT_TRUE(otherProgram.grab(0, printKey));
    writeSettings("PrintScreen=true\n");
    auto host = startOnDesktop();
    EXPECT_EQ(dump(host->waitNotification("quillet/notify", 30s)),
        R"({"jsonrpc":"2.0","method":"quillet/notify","params":{"text":"“PrintScreen” 已被其他程序或系统占用，请换一个。",)"
        R"("title":"快捷键不可用","toast":true}})");
    while (const auto message = host->nextMessage(1s))
        EXPECT_NE(message->get("method").asString(), "quillet/notify") << json::dump(*message);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// Xfce's keyboard shortcuts run a command for Print: the plug-in takes it out
// of xfconf, takes it again when another program puts it back, and gives the
// command back at the end.
TEST_F(PrintKeyDesktop, XfcesPrintCommandIsTakenFromXfconfAndGivenBack)
{
    ScopedVariable config("XDG_CONFIG_HOME", home / "config");
    ScopedVariable system("XDG_CONFIG_DIRS", home / "system");
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    ASSERT_EQ(setXfconfPrint(bus, "xfce4-screenshooter -f"), ""); // starts xfconfd
    ASSERT_EQ(xfconfPrint(bus), "xfce4-screenshooter -f");
    const std::string missing = "org.xfce.Xfconf.Error.PropertyNotFound";

    writeSettings("PrintScreen=true\n");
    auto host = startOnDesktop(bus.address());
    EXPECT_TRUE(eventually([&] { return xfconfPrint(bus) == missing; }, 30s)) << host->process().fullLog();
    EXPECT_TRUE(
        eventually([&] { return readFile(data / "capture.ini").find("PrintScreenBefore=1") != std::string::npos; }));

    // The keyboard settings bind Print again: the plug-in takes it back.
    ASSERT_EQ(setXfconfPrint(bus, "xfce4-screenshooter -r"), "");
    EXPECT_TRUE(host->process().waitForLog("PrtScn: taken back from the Snipping Tool (value was 1)", 30s))
        << host->process().fullLog();
    EXPECT_TRUE(eventually([&] { return xfconfPrint(bus) == missing; }, 30s));

    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    EXPECT_EQ(xfconfPrint(bus), "xfce4-screenshooter -r") << "the command last taken comes back";
    EXPECT_FALSE(fs::exists(home / "state/quillet/print-key-xfce"));
}

// Xfce's own defaults bind Print (the system's xfconf files): xfconf keeps
// showing that command whatever becomes of a user's value, and the shortcuts
// daemon holds the key for a user value of any kind. The plug-in leaves
// xfconf as it found it, a user's own command over the default included, and
// says once that PrtScn still opens the screenshot tool.
TEST_F(PrintKeyDesktop, XfcesSystemDefaultPrintCommandIsLeftAndToldOnce)
{
    for (const char* own : {"", "xfce4-screenshooter -w"}) {
        SCOPED_TRACE(*own ? "the user's command over the default" : "the default alone");
        const TempFolder folder;
        writeFile(folder / "system/xfce4/xfconf/xfce-perchannel-xml/xfce4-keyboard-shortcuts.xml",
            R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-keyboard-shortcuts" version="1.0">
  <property name="commands" type="empty">
    <property name="default" type="empty">
      <property name="Print" type="string" value="xfce4-screenshooter"/>
    </property>
    <property name="custom" type="empty">
      <property name="Print" type="string" value="xfce4-screenshooter"/>
      <property name="override" type="bool" value="true"/>
    </property>
  </property>
</channel>
)");
        ScopedVariable config("XDG_CONFIG_HOME", folder / "config");
        ScopedVariable system("XDG_CONFIG_DIRS", folder / "system");
        PrivateBus bus;
        ASSERT_FALSE(bus.address().empty());
        const std::string command = *own ? own : "xfce4-screenshooter";
        if (*own) {
            ASSERT_EQ(setXfconfPrint(bus, own), "");
        }
        ASSERT_EQ(xfconfPrint(bus), command);
        XKeys shortcutsDaemon; // holds Print as Xfce's does for its command
        ASSERT_TRUE(shortcutsDaemon.grab(0, printKey));

        writeSettings("PrintScreen=true\n");
        auto host = startOnDesktop(bus.address());
        EXPECT_EQ(dump(host->waitNotification("quillet/notify", 30s)),
            R"({"jsonrpc":"2.0","method":"quillet/notify","params":{"text":"没能改 PrtScn 的设置，它还会打开截图工具。",)"
            R"("title":"截图","toast":true}})")
            << host->process().fullLog();
        while (const auto message = host->nextMessage(1s))
            EXPECT_NE(message->get("method").asString(), "quillet/notify") << json::dump(*message);
        EXPECT_EQ(xfconfPrint(bus), command);
        EXPECT_FALSE(fs::exists(home / "state/quillet/print-key-xfce"));
        // Another binding the take reached is still given back at the end.
        EXPECT_TRUE(eventually(
            [&] { return readFile(data / "capture.ini").find("PrintScreenBefore=1") != std::string::npos; }));

        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
        EXPECT_EQ(xfconfPrint(bus), command);
        EXPECT_EQ(readFile(data / "capture.ini").find("PrintScreenBefore=1"), std::string::npos);
    }
}

// Xfce's settings service keeps the take-over waiting for its answer: the
// plug-in answers the host meanwhile, and goes on with the answer once it
// comes.
TEST_F(PrintKeyDesktop, TheHostIsAnsweredWhileTheDesktopKeepsTheTakeOverWaiting)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    HeldService xfconfd(bus.address(), xfconf);
    ASSERT_TRUE(xfconfd);
    writeSettings("PrintScreen=true\n");
    auto host = startOnDesktop(bus.address());
    sd_bus_message* first = xfconfd.nextCall(30s);
    ASSERT_TRUE(first) << host->process().fullLog();
    EXPECT_EQ(sd_bus_message_get_member(first), std::string("GetProperty"));

    const auto answer = host->request("Query");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->get("error").get("code").asInt(), -32601);

    // The commands asked for, until the take resets the one it found.
    xfconfd.replyString(first, "xfce4-screenshooter");
    std::string member;
    while (sd_bus_message* call = xfconfd.nextCall(30s)) {
        member = sd_bus_message_get_member(call);
        if (member != "GetProperty") {
            sd_bus_message_unref(call);
            break;
        }
        xfconfd.replyString(call, "xfce4-screenshooter");
    }
    EXPECT_EQ(member, "ResetProperty") << "the command came while the plug-in still waited for it";
    xfconfd.close();

    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(30s), 0);
}

// KDE's screenshot tool holds Print among its global shortcuts: the plug-in
// takes Print out of them through kglobalaccel and puts it back in its place.
TEST_F(PrintKeyDesktop, KdesPrintShortcutIsTakenFromKglobalaccelAndGivenBack)
{
    ScopedVariable config("XDG_CONFIG_HOME", home / "config");
    PrivateBus bus;
    ASSERT_FALSE(bus.address().empty());
    PluginProcess::Options daemon;
    daemon.program = "/usr/bin/kglobalaccel5";
    daemon.environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}, {"QT_QPA_PLATFORM", "xcb"}};
    PluginProcess accel(daemon);
    const auto doRegister = [&] {
        return bus.call(kglobalaccel, "/kglobalaccel", "org.kde.KGlobalAccel", "doRegister", appendSpectacle);
    };
    ASSERT_TRUE(eventually([&] { return doRegister().empty(); }, 30s)) << accel.log();
    constexpr std::int32_t ctrlP = 0x04000000 | 0x50;
    ASSERT_EQ(setSpectacleKeys(bus, {ctrlP, qtPrintKey}), "");
    ASSERT_EQ(kdeAction(bus, qtPrintKey), "org.kde.spectacle.desktop");

    writeSettings("PrintScreen=true\n");
    auto host = startOnDesktop(bus.address());
    EXPECT_TRUE(eventually([&] { return kdeAction(bus, qtPrintKey).empty(); }, 30s)) << host->process().fullLog();
    EXPECT_EQ(kdeAction(bus, ctrlP), "org.kde.spectacle.desktop") << "its other key stays";

    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    EXPECT_EQ(kdeAction(bus, qtPrintKey), "org.kde.spectacle.desktop");
    EXPECT_FALSE(fs::exists(home / "state/quillet/print-key-kde"));
}
