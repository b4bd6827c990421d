/*
 * Drives the kill plug-in over JSON-RPC and compares its answers with real processes started for
 * the purpose. The usual path is to start a sleep, send initialize with a locale and settings,
 * query by process id, hand the returned row back as the item of an action, then check both the
 * effects in the answer and whether the process is still there. Initialize comes before the
 * queries because the language and row limit they are checked against travel with it. Desktop
 * entry tests also give the plug-in an environment of its own, so that its folders and locale are
 * known.
 */
#include "kill_plugin.h"
#include "qx/platform/spawn.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <unistd.h>

namespace platform = qx::platform;
using qx::plugin::json::Value;
using namespace qx::killtest;

namespace {

// Builds an action request around a row as the query returned it. The text stands without quotes
// in the template, so escape has to supply them; actionId is pasted between quotes as it is and
// must need no escaping. The id is fixed at 3, so a test cannot tell two actions apart by it.
std::string action(const Value& item, const char* actionId, const std::string& text = "")
{
    return R"({"jsonrpc":"2.0","id":3,"method":"action","params":{"action":")" + std::string(actionId) + R"(","text":)"
        + qx::plugin::json::escape(text) + R"(,"item":)" + qx::plugin::json::dump(item) + "}}";
}

std::string notice(const Value& result)
{
    // Takes the first effect, so it holds only for answers that put notify first; the tests check
    // that order through effectTypes.
    return result.get("effects").asArray().at(0).get("text").asString();
}

std::vector<std::string> effectTypes(const Value& result)
{
    // Keeps the order of the effects, so one comparison covers which effects came, how many, and
    // in what sequence.
    std::vector<std::string> types;
    for (const auto& effect : result.get("effects").asArray())
        types.push_back(effect.get("type").asString());
    return types;
}

platform::Process startSleep()
{
    // The sleep ends by itself after 60 seconds, which bounds how long it can linger when an
    // ASSERT leaves a test before terminate. The check below is an EXPECT because a fatal gtest
    // assertion cannot be used in a function that returns a value.
    platform::Process child = platform::spawn({"/bin/sleep", {"60"}});
    EXPECT_TRUE(child.isOpen());
    return child;
}

} // namespace

TEST(KillPlugin, SpeaksThePluginProtocol)
{
    KillPlugin plugin;
    // The replies are compared as whole strings, so the order of their members counts too. The id
    // here is a string and the later ones are numbers: each has to come back in the type it was
    // sent in.
    EXPECT_EQ(plugin.ask(R"({"jsonrpc":"2.0","id":"a","method":"initialize","params":{"locale":"en"}})"),
        R"({"id":"a","jsonrpc":"2.0","result":{"name":"quillet.kill","protocolVersion":"1"}})");
    // Without an id this is a notification, which JSON-RPC leaves unanswered even when the method
    // is unknown. The next reply must therefore be the one to id 5.
    plugin.send(R"({"jsonrpc":"2.0","method":"nothing"})");
    EXPECT_EQ(plugin.ask(R"({"jsonrpc":"2.0","id":5,"method":"nothing"})"),
        R"({"error":{"code":-32601,"message":"Method not found: nothing"},"id":5,"jsonrpc":"2.0"})");
    EXPECT_EQ(plugin.ask(R"({"jsonrpc":"2.0","id":6,"method":"details","params":{}})"),
        R"({"error":{"code":-32601,"message":"Method not found: details"},"id":6,"jsonrpc":"2.0"})");
    // The item is the placeholder row, with neither data nor an action name. The plug-in must
    // still answer, and with keep alone: no notice and nothing ended.
    EXPECT_EQ(plugin.ask(R"({"jsonrpc":"2.0","id":7,"method":"action","params":{"item":{"id":"none"}}})"),
        R"({"id":7,"jsonrpc":"2.0","result":{"effects":[{"type":"keep"}]}})");
    // Shutdown is answered before the plug-in leaves, so the reply is read first and the exit code
    // after it.
    EXPECT_EQ(plugin.ask(R"({"jsonrpc":"2.0","id":8,"method":"shutdown"})"), R"({"id":8,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(plugin.waitExit(), 0);
}

TEST(KillPlugin, EndOfInputEndsThePlugin)
{
    KillPlugin plugin;
    // No shutdown request is sent here: the closed input alone must lead to an exit with code 0.
    plugin.closeInput();
    EXPECT_EQ(plugin.waitExit(), 0);
}

TEST(KillPlugin, PlaceholderRowsInBothLanguages)
{
    // 12345678901 is above the 32-bit limit of 4294967295, so it can name no process here, yet it
    // must be reported as a PID and not as a name. Only the exact locale "zh" gives Chinese in
    // these cases; "zh-CN" gets the English text.
    struct Case {
        const char* locale;
        const char* query;
        const char* title;
    } cases[] = {
        {"en", "12345678901", "No process with PID 12345678901"},
        {"en", "no-such-process-here", "No process named no-such-process-here"},
        {"zh", "no-such-process-here", "没有叫 no-such-process-here 的进程"},
        {"zh", "12345678901", "没有 PID 为 12345678901 的进程"},
        {"zh-CN", "12345678901", "No process with PID 12345678901"},
    };
    for (const auto& c : cases) {
        KillPlugin plugin;
        plugin.ask(initialize(c.locale));
        // The query goes out with two blanks before it and one after, while the expected title
        // holds it without them, so this also checks the trimming.
        EXPECT_EQ(plugin.ask(query(std::string("  ") + c.query + " ")),
            std::string(R"({"id":2,"jsonrpc":"2.0","result":{"items":[{"icon":"glyph:U+E711","id":"none","title":")")
                + c.title + R"(","valid":false}]}})");
    }
    // Its own process id is never listed.
    KillPlugin plugin;
    plugin.ask(initialize("en"));
    Value rows = plugin.result(query(std::to_string(plugin.id())));
    EXPECT_EQ(rows.get("items").asArray().at(0).get("id").asString(), "none");
}

TEST(KillPlugin, RowOfASpawnedProcess)
{
    platform::Process child = startSleep();
    KillPlugin plugin;
    plugin.ask(initialize("en"));
    Value items = plugin.result(query(std::to_string(child.id()))).get("items");
    // Fatal, because the next line indexes the first row.
    ASSERT_EQ(items.asArray().size(), 1u);
    const Value& row = items.asArray()[0];
    const std::string pid = std::to_string(child.id());
    EXPECT_EQ(row.get("id").asString(), "pid-" + pid);
    EXPECT_EQ(row.get("title").asString(), "sleep");
    EXPECT_EQ(row.get("copy").asString(), pid);
    // The first row scores 90, the top of the range.
    EXPECT_EQ(row.get("score").asInt(), 90);
    // The child was started as /bin/sleep, but the row must name /usr/bin/sleep. The test thus
    // needs a system where the first path resolves to the second, and it checks that the row shows
    // the resolved one.
    EXPECT_EQ(row.get("icon").asString(), "file:/usr/bin/sleep");
    EXPECT_EQ(row.get("data").get("pid").asInt(), child.id());
    EXPECT_EQ(row.get("data").get("path").asString(), "/usr/bin/sleep");
    // The start time travels in the row as a string, and the action compares it before ending
    // anything: a process id alone could by then belong to another process.
    EXPECT_EQ(row.get("data").get("started").asString(), std::to_string(child.startTime()));
    // rfind with position 0 can match only at the start, so this is a prefix check that does not
    // search the rest of the string.
    EXPECT_EQ(row.get("subtitle").asString().rfind("PID " + pid + " · ", 0), 0u);
    const std::string subtitle = row.get("subtitle").asString();
    // Only the tail is compared, since the memory figure before " MB" differs from run to run.
    EXPECT_TRUE(subtitle.ends_with(" MB · /usr/bin/sleep")) << subtitle;
    EXPECT_EQ(row.get("match").asString().rfind("sleep " + pid + " ", 0), 0u);

    // By name, with at most maxRows rows, scores from 90 down.
    platform::Process second = startSleep();
    KillPlugin limited;
    // A fractional limit is cut, not rounded: 1.9 gives one row. At least two sleeps are running
    // at this point, so the single row is the limit's doing.
    limited.ask(initialize("en", R"({"maxRows":1.9})"));
    auto byName = limited.result(query("sleep")).get("items").asArray();
    ASSERT_EQ(byName.size(), 1u);
    EXPECT_EQ(byName[0].get("title").asString(), "sleep");
    child.terminate();
    second.terminate();
}

TEST(KillPlugin, PidOneShowsWhyItCannotBeEnded)
{
    KillPlugin plugin;
    plugin.ask(initialize("en"));
    auto items = plugin.result(query("1")).get("items").asArray();
    ASSERT_EQ(items.size(), 1u);
    // Which note is right depends on the rights the test runs with. With privileges ownership is
    // no obstacle and the system's need is the reason shown; without them the foreign owner is.
    const std::string note = platform::callerIsPrivileged()
        ? " · the system needs it; cannot be ended"
        : " · belongs to another user; only they or an administrator can end it";
    EXPECT_NE(items[0].get("subtitle").asString().find(note), std::string::npos) << items[0].get("subtitle").asString();
}

TEST(KillPlugin, AStaleStartTimeKeepsTheProcessAliveAMissingOneChecksNothing)
{
    KillPlugin plugin;
    plugin.ask(initialize("en"));
    struct Case {
        const char* what;
        std::optional<std::string> started; // none: no "started" member
        const char* notice;
        bool ended;
    };
    // "stale" and "own" are markers that the loop turns into a start time one too low and into the
    // untouched row. "0" is sent as it stands and counts as no start time, so like a missing
    // member it does not stop the kill.
    const Case cases[] = {
        {"stale", "stale", "sleep has already exited", false},
        {"unreadable", "0", "Ended sleep", true},
        {"missing", std::nullopt, "Ended sleep", true},
        {"matching", "own", "Ended sleep", true},
    };
    for (const Case& c : cases) {
        platform::Process child = startSleep();
        // Each case takes a fresh row from a fresh child and changes nothing but "started", so a
        // different outcome can only come from that member.
        Value row = plugin.result(query(std::to_string(child.id()))).get("items").asArray().at(0);
        qx::plugin::json::Object data = row.get("data").asObject();
        if (!c.started)
            data.erase("started");
        else if (*c.started == "stale")
            data["started"] = Value(std::to_string(child.startTime() - 1));
        else if (*c.started != "own")
            data["started"] = Value(*c.started);
        qx::plugin::json::Object item = row.asObject();
        item["data"] = Value(data);

        // The text is the query that produced the row; the plug-in needs it to build the refreshed
        // list in a replace effect.
        Value answer = plugin.result(action(Value(item), "kill", std::to_string(child.id())));
        EXPECT_EQ(notice(answer), c.notice) << c.what;
        if (c.ended) {
            EXPECT_EQ(effectTypes(answer), (std::vector<std::string>{"notify", "hide"})) << c.what;
            // There is no wait before this check, so the process must already be gone when the
            // answer arrives.
            EXPECT_TRUE(child.hasExited()) << c.what;
        } else {
            // A refused kill keeps the window open and replaces the rows, where a successful one
            // hides it.
            EXPECT_EQ(effectTypes(answer), (std::vector<std::string>{"notify", "replace", "keep"})) << c.what;
            // The refreshed list for the same text still shows the process.
            auto replaced = answer.get("effects").asArray().at(1).get("items").asArray();
            ASSERT_EQ(replaced.size(), 1u) << c.what;
            EXPECT_EQ(replaced[0].get("id").asString(), "pid-" + std::to_string(child.id())) << c.what;
            EXPECT_FALSE(child.hasExited()) << c.what;
            child.terminate();
        }
    }
}

TEST(KillPlugin, KillTreeEndsTheChildrenToo)
{
    // The wait keeps the shell alive as parent of both sleeps; without it the shell would exit and
    // the children would no longer be found under its id.
    platform::Process family = platform::spawn({"/bin/sh", {"-c", "/bin/sleep 60 & /bin/sleep 60 & wait"}});
    ASSERT_TRUE(family.isOpen());
    std::vector<platform::ProcessInfo> kids;
    // Polls for up to 200 rounds of 10 ms, about 2 seconds. A forked child carries the shell's
    // name until it has become sleep, so the name is checked as well as the parent. The list is
    // emptied each round, or one child seen twice would count as two.
    for (int tries = 0; tries < 200 && kids.size() < 2; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kids.clear();
        for (const auto& p : platform::listProcesses()) {
            if (p.parentId == family.id() && p.name == "sleep")
                kids.push_back(p);
        }
    }
    ASSERT_EQ(kids.size(), 2u);
    std::vector<platform::Process> watched;
    // The children are opened while they still live, so that their end can be observed after the
    // shell is gone.
    for (const auto& k : kids)
        watched.push_back(platform::Process::open(k.id));

    KillPlugin plugin;
    plugin.ask(initialize("zh"));
    Value row = plugin.result(query(std::to_string(family.id()))).get("items").asArray().at(0);
    Value ended = plugin.result(action(row, "killTree"));
    // The title comes from the row and not from a literal, because the program behind /bin/sh
    // differs between systems.
    EXPECT_EQ(notice(ended), "已结束 " + row.get("title").asString());
    EXPECT_TRUE(family.hasExited());
    // The shell must be gone at once, but each child gets up to 2000 ms to follow.
    for (auto& w : watched)
        EXPECT_TRUE(w.wait(2000));
}

TEST(KillPlugin, EndingAGoneProcessSaysSoInChinese)
{
    platform::Process child = startSleep();
    KillPlugin plugin;
    plugin.ask(initialize("zh"));
    Value row = plugin.result(query(std::to_string(child.id()))).get("items").asArray().at(0);
    // The row was fetched while the process lived and is used after its end. An exited child stays
    // in the process table until its parent collects its status, and the test is that parent, so
    // this has to be finished before the action is sent.
    child.terminate();
    child.wait(5000);
    child.exitCode();
    Value answer = plugin.result(action(row, "kill", std::to_string(child.id())));
    EXPECT_EQ(notice(answer), "sleep 已经退出了");
    // The second effect is the replace, which now carries the placeholder row in place of the
    // process.
    auto replaced = answer.get("effects").asArray().at(1).get("items").asArray();
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(replaced[0].get("title").asString(), "没有 PID 为 " + std::to_string(child.id()) + " 的进程");
}

TEST(KillPlugin, AFifoOrALinkAmongTheDesktopEntriesLeavesQueriesAnswered)
{
    namespace fs = std::filesystem;
    // The Exec line names the program the spawned child runs, which is what links the entry to its
    // row.
    const auto entry
        = [](const char* name) { return std::string("[Desktop Entry]\nName=") + name + "\nExec=/usr/bin/sleep 60\n"; };
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never reaches
    // an end. Either would hang a plug-in that simply read each entry.
    enum class Kind { fifo, linkToOwnFile, linkToDevZero };
    struct Case {
        const char* badFolder; // where x.desktop is bad; the other folder holds a good entry
        Kind kind;
        const char* description;
    } cases[] = {
        {"user", Kind::fifo, "Sleeper Elsewhere"},
        {"user", Kind::linkToDevZero, "Sleeper Elsewhere"},
        // A user's link to an entry of their own is an entry, and theirs comes first.
        {"user", Kind::linkToOwnFile, "Linked Sleeper"},
        {"system", Kind::fifo, "Sleeper Elsewhere"},
        {"system", Kind::linkToDevZero, "Sleeper Elsewhere"},
        {"system", Kind::linkToOwnFile, "Sleeper Elsewhere"},
    };
    for (const Case& c : cases) {
        // Indexed by the value of Kind, so the order must follow the enum.
        const char* kindNames[] = {"a FIFO", "a link to a file of its own", "a link to /dev/zero"};
        const std::string what = std::string(c.badFolder) + " entry as " + kindNames[static_cast<int>(c.kind)];
        qx::testhost::TempFolder root;
        const std::string bad = root / (std::string(c.badFolder) + "/applications/x.desktop");
        // The good entry goes into the folder the bad one is not in, which shows that one bad file
        // does not spoil the other folder.
        const std::string good
            = root / (std::string(c.badFolder) == "user" ? "system" : "user") + "/applications/good.desktop";
        qx::testhost::writeFile(good, entry("Sleeper Elsewhere"));
        const std::string own = root / "own/linked.desktop";
        qx::testhost::writeFile(own, entry("Linked Sleeper"));
        const std::string ownBefore = qx::testhost::readFile(own);
        // Neither mkfifo nor create_symlink makes missing parent folders, so the bad entry's
        // folder is created here.
        fs::create_directories(fs::path(bad).parent_path());
        if (c.kind == Kind::fifo)
            ASSERT_EQ(::mkfifo(bad.c_str(), 0600), 0) << what;
        else
            fs::create_symlink(c.kind == Kind::linkToOwnFile ? own : "/dev/zero", bad);

        platform::Process child = startSleep();
        // HOME and both XDG variables point into the temporary folder, so the entries installed on
        // the machine cannot supply a description.
        KillPlugin plugin(
            {{{"HOME", root.path()}, {"XDG_DATA_HOME", root / "user"}, {"XDG_DATA_DIRS", root / "system"}}, {}});
        plugin.ask(initialize("en"));
        const auto items = plugin.result(query(std::to_string(child.id()))).get("items").asArray();
        ASSERT_EQ(items.size(), 1u) << what;
        const std::string subtitle = items[0].get("subtitle").asString();
        EXPECT_TRUE(subtitle.ends_with(std::string(" · ") + c.description)) << what << ": " << subtitle;
        // The limit is 128 << 20 = 134217728, and it is checked after the query so that the peak
        // includes reading the entries. Endless reading from /dev/zero would pass it.
        EXPECT_LT(peakMemory(plugin.id()), std::uint64_t(128) << 20) << what;
        EXPECT_EQ(qx::testhost::readFile(own), ownBefore) << what;
        child.terminate();
    }
}

// A program's description is its desktop entry's name in the plug-in's
// language, by the entry format's locale rules, and the applications folders
// are read again when they change: an entry installed or removed while the
// plug-in runs shows at the next query.
TEST(KillPlugin, DescriptionsInThePluginsLanguageFromEntriesAsTheyAreNow)
{
    qx::testhost::TempFolder root;
    const std::string entry = root / "user/applications/sleeper.desktop";
    const std::string names = "[Desktop Entry]\nType=Application\nName=Sleeper\nName[zh_CN]=睡眠者\n"
                              "Name[zh_TW]=睡眠者（繁）\nName[ru]=Соня\nExec=/usr/bin/sleep 60\n";
    platform::Process child = startSleep();
    const std::string pid = std::to_string(child.id());
    // Every call sends a new query, which gives the plug-in the occasion to notice changed
    // folders. Anything but exactly one row becomes "no row", so the comparison fails with a
    // readable text.
    const auto subtitle = [&](KillPlugin& plugin) {
        const auto items = plugin.result(query(pid)).get("items").asArray();
        return items.size() == 1 ? items[0].get("subtitle").asString() : std::string("no row");
    };
    // LC_ALL overrides the other locale variables, so the session's locale is the one given here
    // whatever the test inherits.
    const auto withLocale = [&](const char* messages) {
        return KillPlugin::Launch{{{"HOME", root.path()}, {"XDG_DATA_HOME", root / "user"},
                                      {"XDG_DATA_DIRS", root / "system"}, {"LC_ALL", messages}},
            {}};
    };
    KillPlugin plugin(withLocale("C.UTF-8"));
    plugin.ask(initialize("zh"));
    // No entry exists yet, so the subtitle falls back to the program's path.
    EXPECT_TRUE(subtitle(plugin).ends_with(" MB · /usr/bin/sleep")) << subtitle(plugin);

    qx::testhost::writeFile(entry, names);
    EXPECT_TRUE(subtitle(plugin).ends_with(" · 睡眠者")) << subtitle(plugin);
    // The entry has no Name[en], so English takes the plain Name, while "zh" under C.UTF-8 takes
    // Name[zh_CN].
    const std::pair<const char*, const char*> languages[] = {{"en", "Sleeper"}, {"ru", "Соня"}, {"zh", "睡眠者"}};
    for (const auto& [language, name] : languages) {
        // A notification, so it is sent without awaiting a reply. It changes the language of the
        // running plug-in, and the next query must already use it.
        plugin.send(
            std::string(R"({"jsonrpc":"2.0","method":"appearance","params":{"locale":")") + language + R"("}})");
        EXPECT_TRUE(subtitle(plugin).ends_with(std::string(" · ") + name)) << language << ": " << subtitle(plugin);
    }
    // Removing the entry must bring the path back, so a description kept from the earlier reading
    // would fail here.
    std::filesystem::remove(entry);
    EXPECT_TRUE(subtitle(plugin).ends_with(" MB · /usr/bin/sleep")) << subtitle(plugin);

    // Chinese where the session's locale names Taiwan is the entry's zh_TW.
    qx::testhost::writeFile(entry, names);
    KillPlugin taiwan(withLocale("zh_TW.UTF-8"));
    taiwan.ask(initialize("zh"));
    EXPECT_TRUE(subtitle(taiwan).ends_with(" · 睡眠者（繁）")) << subtitle(taiwan);
    child.terminate();
}

TEST(KillPlugin, AnotherUsersProcessGetsTheAdviceADesktopUserCanFollow)
{
    // Only a privileged test can start the plug-in under a different user id than the child's.
    if (!platform::callerIsPrivileged())
        GTEST_SKIP() << "needs root, to run the plug-in as another user than the process's";
    platform::Process child = startSleep();
    const std::string pid = std::to_string(child.id());
    struct Case {
        const char* locale;
        const char* note;
        // A std::string, unlike the two literals, because the expected advice includes the child's
        // process id.
        std::string notice;
    } cases[] = {
        {"en", " · belongs to another user; only they or an administrator can end it",
            "sleep belongs to another user, so Quillet cannot end it: that user can, or run sudo kill " + pid
                + " in a terminal"},
        {"zh", " · 属于其他用户，只有该用户或管理员能结束",
            "sleep 属于其他用户，Quillet 结束不了：请让该用户结束它，或在终端中运行 sudo kill " + pid},
    };
    for (const Case& c : cases) {
        // The host of a desktop user, not root, starts the plug-in.
        KillPlugin plugin({{}, {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}});
        plugin.ask(initialize(c.locale));
        const auto rows = plugin.result(query(pid)).get("items").asArray();
        ASSERT_EQ(rows.size(), 1u) << c.locale;
        EXPECT_NE(rows[0].get("subtitle").asString().find(c.note), std::string::npos)
            << rows[0].get("subtitle").asString();
        const Value answer = plugin.result(action(rows[0], "kill"));
        EXPECT_EQ(notice(answer), c.notice);
        // No replace here, unlike the stale row: the process still exists and the list has not
        // changed.
        EXPECT_EQ(effectTypes(answer), (std::vector<std::string>{"notify", "keep"}));
        EXPECT_FALSE(child.hasExited());
    }
    child.terminate();
}
