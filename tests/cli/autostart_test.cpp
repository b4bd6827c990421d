// The Linux forms of the host's autostart: desktop entries, their Exec lines,
// the autostart folders, and the order in which qx tries them.

#include "cli/autostart_entry.h"
#include "cli/desktop_entry.h"
#include "cli/launcher.h"
#include "cli/user_service.h"

#include "tests/cli/qx_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace qx::cli;
using Strings = std::vector<std::string>;

namespace {

// Wraps one Exec value in a small entry and returns the words execCommand makes of it, or nullopt
// when the line is refused. Name and Icon are there for %c and %i to expand, and the fixed path is
// what %k yields. The line goes in raw, so it passes two unescapings: the parser's for string
// values, then that of the Exec quoting.
std::optional<Strings> execOf(const std::string& line)
{
    const auto entry = parseDesktopEntry("[Desktop Entry]\nName=Quillet\nIcon=quillet\nExec=" + line + "\n");
    EXPECT_TRUE(entry.has_value());
    return entry ? execCommand(*entry, "/e/q.desktop") : std::nullopt;
}

} // namespace

TEST(DesktopEntry, KeysOfItsOwnGroupUnescaped)
{
    const auto keys = parseDesktopEntry("Exec=/before/group\r\n"
                                        "# a comment\r\n"
                                        "[Desktop Entry]\r\n"
                                        "Name = Quillet \r\n"
                                        "Comment=a\\sb\\tc\\\\d\\;e\r\n"
                                        "Name=Second\r\n"
                                        "[Desktop Action x]\r\n"
                                        "Exec=/other/group\r\n");
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (DesktopKeys{{"Name", "Quillet"}, {"Comment", "a b\tc\\d\\;e"}}));
    // Without a [Desktop Entry] group the result is no value, not an empty map.
    EXPECT_FALSE(parseDesktopEntry("[Other]\nExec=x\n"));
}

TEST(DesktopEntry, ExecLinesAsTheFormatQuotesThem)
{
    // Both unescapings show here: \\$HOME in quotes is \$HOME after the first and $HOME after the
    // second, and four backslashes end as one. A bare word that is only a code such as %U
    // vanishes, but --file=%f leaves "--file=" and a quoted "%f" leaves an empty argument. %i
    // grows into two arguments, --icon and the icon's name.
    const std::pair<std::string, Strings> good[] = {
        {"/opt/q/Quillet --background", {"/opt/q/Quillet", "--background"}},
        {"\"/opt/My Apps/Quillet\"  --a", {"/opt/My Apps/Quillet", "--a"}},
        {"Quillet\\s--a", {"Quillet", "--a"}},
        {R"("/o/\"x\"/Quillet" "\\$HOME \\`")", {R"(/o/"x"/Quillet)", "$HOME `"}},
        {R"("/o/a\\\\b/Quillet")", {R"(/o/a\b/Quillet)"}},
        {"Quillet %U --file=%f %F %u %d %D %n %N %v %m", {"Quillet", "--file="}},
        {"Quillet %i %c %k 100%%", {"Quillet", "--icon", "quillet", "Quillet", "/e/q.desktop", "100%"}},
        {"Quillet \"\" \"%f\"", {"Quillet", "", ""}},
    };
    for (const auto& [line, command] : good)
        EXPECT_EQ(execOf(line), command) << line;

    // The reasons in turn: an open quote, the reserved characters $, ; and ~ outside quotes, text
    // touching a closing quote, a bare $ or an unknown escape inside quotes, an unknown % code, %i
    // inside a longer word, a % with nothing after it, a program name with =, and two lines that
    // leave no program.
    const std::string malformed[] = {
        "\"/opt/Quillet --a",
        "Quillet $HOME",
        "Quillet a;b",
        "~/bin/Quillet",
        "Quillet \"a\"b",
        "Quillet \"$x\"",
        R"(Quillet "\\q")",
        "Quillet %x",
        "Quillet --icon=%i",
        "Quillet 50%",
        "A=1 Quillet",
        "%U",
        "",
    };
    for (const std::string& line : malformed)
        EXPECT_EQ(execOf(line), std::nullopt) << line;
}

TEST(DesktopEntry, LocalizedValuesByTheFormatsMatchingRules)
{
    // sr_ME@latin has no name of its own and falls back to sr@latin; an encoding such as .UTF-8
    // plays no part. There is a de_DE but no plain de, so de_AT gets the unlocalized name and not
    // that of another country.
    const DesktopKeys entry{{"Name", "Sleeper"}, {"Name[zh]", "睡"}, {"Name[zh_CN]", "睡眠者"},
        {"Name[sr@latin]", "Spavac"}, {"Name[sr_RS@latin]", "Spavač"}, {"Name[de_DE]", "Schläfer"}};
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN.UTF-8", "睡眠者"},
        {"zh_TW", "睡"},
        {"zh", "睡"},
        {"sr_RS.UTF-8@latin", "Spavač"},
        {"sr_ME@latin", "Spavac"},
        {"de_AT", "Sleeper"},
        {"de_DE.UTF-8", "Schläfer"},
        {"C", "Sleeper"},
        {"", "Sleeper"},
    };
    for (const auto& [locale, name] : cases)
        EXPECT_EQ(localizedValue(entry, "Name", locale), name) << locale;
    EXPECT_EQ(localizedValue(entry, "Comment", "zh_CN"), "");
}

// One scratch desktop: a user folder, two system folders and a host program.
class AutostartFolders : public ::testing::Test {
protected:
    // findAutostartCommand takes the folders, the desktop names and PATH from the process
    // environment, so each test points them at its own scratch folder. The element "relative" in
    // XDG_CONFIG_DIRS is there to be skipped.
    void SetUp() override
    {
        for (const char* folder : {"user/autostart", "sys-a/autostart", "sys-b/autostart", "bin"})
            std::filesystem::create_directories(scratch_.file(folder));
        host_ = scratch_.file("bin/Quillet");
        scratch_.write("bin/Quillet", "#!/bin/sh\n");
        ::chmod(host_.c_str(), 0755);
        ::setenv("XDG_CONFIG_HOME", scratch_.file("user").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (scratch_.file("sys-a") + ":relative:" + scratch_.file("sys-b")).c_str(), 1);
        ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
        ::setenv("PATH", (scratch_.file("bin") + ":/usr/bin:/bin").c_str(), 1);
        // getenv returns null for an unset name, and a std::string cannot be built from null. HOME
        // is copied here because a test replaces it.
        const char* home = std::getenv("HOME");
        home_ = home ? home : "";
    }

    void TearDown() override
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"})
            ::unsetenv(name);
        ::setenv("PATH", "/usr/bin:/bin", 1);
        ::setenv("HOME", home_.c_str(), 1);
    }

    // An entry for the host that passes `tag`, with more keys.
    void entry(const std::string& file, const std::string& tag, const std::string& keys = "") const
    {
        // The keys follow Exec in the same group, so each one passed in must end with a newline.
        scratch_.write(
            file, "[Desktop Entry]\nType=Application\nName=Quillet\nExec=" + host_ + " --from " + tag + "\n" + keys);
    }

    // Searches the folders anew and names the winning entry by its tag. The result is "none"
    // without a command and "?" when there are not exactly two arguments, which matches no tag and
    // avoids indexing past the end.
    std::string found() const
    {
        const std::optional<HostCommand> command = findAutostartCommand();
        if (!command)
            return "none";
        EXPECT_EQ(command->program, host_);
        return command->arguments.size() == 2 ? command->arguments[1] : "?";
    }

    qx::test::ScratchFolder scratch_;
    std::string host_;
    std::string home_;
};

TEST_F(AutostartFolders, TheUsersFolderFirstAndEveryOtherInOrder)
{
    EXPECT_EQ(autostartFolders(),
        (Strings{scratch_.file("user/autostart"), scratch_.file("sys-a/autostart"), scratch_.file("sys-b/autostart")}));
    EXPECT_EQ(found(), "none");
    // Entries are added from the last folder to the first, so each new one must displace the one
    // before it.
    entry("sys-b/autostart/q.desktop", "sys-b");
    EXPECT_EQ(found(), "sys-b");
    // z.desktop beats q.desktop here: the order of the folders outranks that of the file names.
    entry("sys-a/autostart/z.desktop", "sys-a");
    EXPECT_EQ(found(), "sys-a");
    entry("user/autostart/q.desktop", "user");
    EXPECT_EQ(found(), "user");
    // The user's entry of a name stands for the system's: hidden there, it is off.
    entry("user/autostart/z.desktop", "user-z", "Hidden=true\n");
    // This file also stands for the q.desktop in sys-b, so all four entries are out.
    entry("user/autostart/q.desktop", "user", "Hidden=true\n");
    EXPECT_EQ(found(), "none");

    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", scratch_.file("home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_DIRS");
    EXPECT_EQ(autostartFolders(), (Strings{scratch_.file("home") + "/.config/autostart", "/etc/xdg/autostart"}));
}

TEST_F(AutostartFolders, OnlyAnEntryThatIsOnAndStartsTheHost)
{
    // XDG_CURRENT_DESKTOP is ubuntu:GNOME, so OnlyShowIn fails when it lists neither name and
    // NotShowIn fails when it lists GNOME. The files lie there together, and one accepted by
    // mistake shows its tag in found().
    const std::pair<std::string, std::string> passedOver[] = {
        {"off", "X-GNOME-Autostart-enabled=false\n"},
        {"kde", "OnlyShowIn=KDE;XFCE;\n"},
        {"not-gnome", "NotShowIn=LXDE;GNOME;\n"},
        {"try", "TryExec=/nonexistent/Quillet\n"},
    };
    for (const auto& [tag, keys] : passedOver)
        entry("user/autostart/a-" + tag + ".desktop", tag, keys);
    scratch_.write("user/autostart/a-link.desktop", "[Desktop Entry]\nType=Link\nExec=" + host_ + " --from link\n");
    scratch_.write(
        "user/autostart/b-other.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true --from other\n");
    // A program with a slash in it that is not an absolute path is passed over.
    scratch_.write("user/autostart/c-relative.desktop", "[Desktop Entry]\nType=Application\nExec=bin/Quillet\n");
    EXPECT_EQ(found(), "none");

    // This name sorts behind the refused ones, so finding it also shows that a refused entry does
    // not end the search.
    entry("user/autostart/d-gnome.desktop", "gnome", "OnlyShowIn=GNOME;\nTryExec=Quillet\n");
    EXPECT_EQ(found(), "gnome");
    // A name is found in PATH and given as the absolute path it has there.
    scratch_.write("user/autostart/c-relative.desktop",
        "[Desktop Entry]\nType=Application\nExec=Quillet --from path\nPath=" + scratch_.path() + "\n");
    // The rewritten c- entry now wins over the d- one, which is still on, and its Path key becomes
    // the working folder.
    const std::optional<HostCommand> command = findAutostartCommand();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->program, host_);
    EXPECT_EQ(command->arguments, (Strings{"--from", "path"}));
    EXPECT_EQ(command->workingFolder, scratch_.path());
}

TEST(StartHost, TheUserServiceThenTheAutostartEntryThenTheProgram)
{
    const HostCommand autostart{"/a/Quillet", {"--from", "autostart"}, "/a"};
    struct Case {
        const char* name;
        bool service, elevated, hasAutostart;
        qx::platform::ErrorCode autostartError;
        std::string executable;
        qx::platform::ErrorCode executableError;
        StartOutcome::Kind kind;
        std::string program; // the last one launched, "" for none
        std::string failed; // the outcome's program
    };
    using Kind = StartOutcome::Kind;
    // The first rows offer every step, so the earliest must win: with a service or an elevated qx
    // nothing is launched. A nonzero error is a failed launch. After a failed entry the program is
    // tried, and with no program the entry's failure is the outcome.
    const Case cases[] = {
        {"service", true, true, true, 0, "/b/Quillet", 0, Kind::Started, "", ""},
        {"elevated", false, true, true, 0, "/b/Quillet", 0, Kind::Elevated, "", ""},
        {"autostart", false, false, true, 0, "/b/Quillet", 0, Kind::Started, "/a/Quillet", ""},
        {"then the program", false, false, true, 5, "/b/Quillet", 0, Kind::Started, "/b/Quillet", ""},
        {"the entry failed", false, false, true, 5, "", 0, Kind::NotLaunched, "/a/Quillet", "/a/Quillet"},
        {"the program failed", false, false, false, 0, "/b/Quillet", 193, Kind::NotLaunched, "/b/Quillet",
            "/b/Quillet"},
        {"nothing", false, false, false, 0, "", 0, Kind::NothingFound, "", ""},
    };
    for (const Case& c : cases) {
        std::vector<HostCommand> launched;
        StartSteps steps;
        steps.runUserService = [&] { return c.service; };
        steps.isElevated = [&] { return c.elevated; };
        steps.findAutostartCommand = [&] { return c.hasAutostart ? std::optional(autostart) : std::nullopt; };
        steps.findHostExecutable = [&] { return c.executable; };
        // Records each attempt, then picks the error by the program asked for.
        steps.launch = [&](const HostCommand& command) {
            launched.push_back(command);
            return command.program == autostart.program ? c.autostartError : c.executableError;
        };
        const StartOutcome outcome = startHost(steps);
        EXPECT_EQ(outcome.kind, c.kind) << c.name;
        EXPECT_EQ(outcome.program, c.failed) << c.name;
        // back() on an empty vector is undefined, so no launch is compared as "".
        EXPECT_EQ(launched.empty() ? "" : launched.back().program, c.program) << c.name;
        // The executable is only a path, so startHost itself adds --background and takes the
        // parent folder, /b, to work in.
        if (!launched.empty() && launched.back().program == "/b/Quillet") {
            EXPECT_EQ(launched.back().arguments, Strings{"--background"}) << c.name;
            EXPECT_EQ(launched.back().workingFolder, "/b") << c.name;
        }
    }
}

// The unit systemd would run for quillet.service, from the user's folders of a
// scratch home: the first folder's unit, links followed, drop-ins applied.
TEST(UserService, TheProgramOfTheUnitAsSystemdReadsIt)
{
    qx::test::ScratchFolder scratch;
    const auto at = [&](const std::string& relative) { return scratch.file(relative); };
    // The home folder stays empty but must exist, as a later unit reaches its program through
    // home/../bin.
    for (const char* folder :
        {"home", "config/systemd/user", "data/systemd/user/quillet.service.d", "bin", "q app", "elsewhere"})
        std::filesystem::create_directories(at(folder));
    for (const char* program : {"bin/Quillet", "q app/Quillet", "elsewhere/Quillet"}) {
        scratch.write(program, "#!/bin/sh\n");
        ::chmod(at(program).c_str(), 0755);
    }
    const std::pair<const char*, std::string> environment[]
        = {{"HOME", at("home")}, {"XDG_CONFIG_HOME", at("config")}, {"XDG_CONFIG_DIRS", at("xdg")},
            {"XDG_DATA_HOME", at("data")}, {"XDG_DATA_DIRS", at("xdg")}, {"XDG_RUNTIME_DIR", at("runtime")}};
    // nullopt marks a name that was unset, so that the end of the test can unset it again instead
    // of leaving it empty.
    std::vector<std::pair<const char*, std::optional<std::string>>> before;
    for (const auto& [name, value] : environment) {
        const char* old = std::getenv(name);
        before.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    EXPECT_EQ(userUnitFolders().front(), at("config/systemd/user"));
    EXPECT_EQ(userServiceProgram(), "");

    const auto unit = [](const std::string& execStart) {
        return "[Unit]\nDescription=Quillet\n\n[Service]\nType=simple\nExecStart=" + execStart
            + "\nRestart=on-failure\n";
    };
    // The leading - is a systemd prefix and not part of the path.
    scratch.write("data/systemd/user/quillet.service", unit("-" + at("bin/Quillet") + " --background"));
    EXPECT_EQ(userServiceProgram(), at("bin/Quillet"));
    // The user's folder comes first; its unit may be a link, as `systemctl link` makes it.
    scratch.write("linked.service", unit("\"" + at("q app/Quillet") + "\" \\\n  --background"));
    std::filesystem::create_symlink(at("linked.service"), at("config/systemd/user/quillet.service"));
    EXPECT_EQ(userServiceProgram(), at("q app/Quillet"));
    // After the @ prefix the second word, quillet, is the name the process is given. %h is the
    // home folder, and the .. stays in the result as written.
    scratch.write("linked.service", unit("@%h/../bin/Quillet quillet --background"));
    EXPECT_EQ(userServiceProgram(), at("home/../bin/Quillet"));
    // A drop-in clears the command and gives its own; one of the same name in a folder before it wins.
    scratch.write("data/systemd/user/quillet.service.d/10-path.conf",
        "[Service]\nExecStart=\nExecStart=" + at("elsewhere/Quillet") + "\n");
    EXPECT_EQ(userServiceProgram(), at("elsewhere/Quillet"));
    std::filesystem::create_directories(at("config/systemd/user/quillet.service.d"));
    // This drop-in sets no command, so by displacing the data folder's file it brings back the
    // unit's own.
    scratch.write("config/systemd/user/quillet.service.d/10-path.conf", "[Service]\nEnvironment=A=1\n");
    EXPECT_EQ(userServiceProgram(), at("home/../bin/Quillet"));
    // Nothing that is not an executable file, and a masked unit names none.
    scratch.write("linked.service", unit(at("missing/Quillet")));
    EXPECT_EQ(userServiceProgram(), "");
    scratch.write("linked.service", unit("Quillet-not-installed --background"));
    EXPECT_EQ(userServiceProgram(), "");
    // create_symlink fails when the name exists, so the old link goes first; its target stays. The
    // mask must also end the search, since the data folder still has a unit that names
    // bin/Quillet.
    std::filesystem::remove(at("config/systemd/user/quillet.service"));
    std::filesystem::create_symlink("/dev/null", at("config/systemd/user/quillet.service"));
    EXPECT_EQ(userServiceProgram(), "");
    // The checks above are EXPECTs, which do not leave the test, so this restore is reached after
    // a failed check too.
    for (const auto& [name, value] : before) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
}
