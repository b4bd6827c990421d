#include "tests/cli/standin.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include <pwd.h>
#include <unistd.h>

using namespace qx::test;

namespace {

// The bare item count here comes back with thousands separators in the expected texts, as
// 1,234,567.
const std::string readyIndex = R"({"result": {"version": "9.1.0", "index": {"state": "ready", "items": 1234567}}})";
// A plain search prints just the two paths, one a line and in this order, so many tests expect
// "/data/report.pdf\n/data/reports\n".
const std::string twoItems =
    R"({"result": {"items": [{"path": "/data/report.pdf", "type": "file", "size": 1536, "name": "report.pdf"},
                             {"path": "/data/reports", "type": "folder"}]}})";

// Each argument is pasted inside a JSON array, so several answers for one tool are passed as one
// string joined with commas, and an empty string gives an empty list. `more` lands directly before
// "tools" and must therefore end with its own comma.
std::string script(const std::string& indexAnswers, const std::string& searchAnswers, const std::string& more = "")
{
    return R"({"version": "9.1.0", "cli": 1, )" + more + R"("tools": {"index_status": [)" + indexAnswers
        + R"(], "search_files": [)" + searchAnswers + "]}}";
}

// Waits for a file to exist, empty or not.
bool waitForPath(const std::string& path, int timeoutMs)
{
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!std::filesystem::exists(path)) {
        // The limit is checked only after a failed look at the path, so even a timeout of 0 looks
        // once.
        if (std::chrono::steady_clock::now() > bound)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Gives `folder` and everything in it to `account`.
void giveTo(const std::string& folder, const passwd& account)
{
    // The folder is changed on its own because the iterator below yields only what is inside it.
    // lchown changes a link rather than its target: the autostart test keeps a link to /dev/zero
    // in the world, and a plain chown run as root would give away the device itself. A failed
    // ASSERT leaves only this function, and the caller carries on.
    ASSERT_EQ(::lchown(folder.c_str(), account.pw_uid, account.pw_gid), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), account.pw_uid, account.pw_gid), 0) << entry.path();
}

// Matches any part of a line, so a caller may pass a fragment as well as a whole message.
bool hasLine(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST(QxHostLink, TheFirstWriteCarriesTheHandshakeAndTheCalls)
{
    // The world comes first because the host is built on it; being destroyed in reverse order, the
    // host goes before the world it uses.
    HostWorld world;
    StandinHost host(world, script(readyIndex, twoItems));
    auto r = runQx({"report"}, world.options());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "/data/report.pdf\n/data/reports\n");
    auto lines = host.received();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0],
        R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"capabilities":{},)"
        R"("clientInfo":{"name":"qx","version":"0.88.0"},"protocolVersion":"2025-11-25"}})");
    // A notification carries no id, so the numbering goes from 1 for the handshake to 2 for the
    // index call.
    EXPECT_EQ(lines[1], R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    EXPECT_EQ(
        lines[2], R"({"id":2,"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{},"name":"index_status"}})");
    // The search is sent with id 3 without waiting to learn the index state. The cancellation
    // tests rely on that number. The arguments also pin the defaults of a plain query: every kind,
    // 100 results, by relevance.
    EXPECT_EQ(lines[3],
        R"({"id":3,"jsonrpc":"2.0","method":"tools/call","params":{"arguments":{"kind":"all",)"
        R"("limit":100,"query":"report","size":false,"sort":"relevance"},"name":"search_files"}})");
}

TEST(QxHostLink, StatusReportsTheHost)
{
    struct Case {
        std::string answer;
        int exitCode;
        std::string out;
    };
    // Exit code 0 goes with a ready index and 5 with a loading one. The percentage averages only
    // the volumes still being read: 30 and 45 give 37.5, shown as 38%, while the third, at 1 but
    // not reading, is left out. With no volumes there is no percentage. A missing content_index
    // reads as off, and a missing ai section as clipboard history kept from the command line.
    const Case cases[] = {
        {R"({"version": "9.1.0", "index": {"state": "ready", "items": 1234567}, "content_index": {"enabled": true,
            "files": 2500, "pending": 0}, "ai": {"clipboard_history": true, "clipboard_allowed": true}})",
            0,
            "Quillet 9.1.0: running\nIndex: ready, 1,234,567 items\nContent index: on, 2,500 files\n"
            "Clipboard history: the command line and AI may read it\n"},
        {R"({"version": "9.1.0", "index": {"state": "loading", "refreshing": true, "volumes": [
            {"reading": true, "percent": 30}, {"reading": true, "percent": 45}, {"reading": false, "percent": 1}]},
            "content_index": {"enabled": true, "files": 10, "pending": 3}, "ai": {"clipboard_history": false}})",
            5,
            "Quillet 9.1.0: running\nIndex: loading, 38% (catching up with recent changes)\n"
            "Content index: on, 10 files (3 waiting)\n"
            "Clipboard history: Quillet is not keeping one (Settings > Clipboard > \"Keep a clipboard history\")\n"},
        {R"({"version": "9.1.0", "index": {"state": "loading", "volumes": []}})", 5,
            "Quillet 9.1.0: running\nIndex: loading\nContent index: off\n"
            "Clipboard history: kept from the command line and AI\n"},
    };
    for (const Case& c : cases) {
        HostWorld world;
        // The case holds only the inner object, so it is wrapped as a result here. A fresh world
        // and host for each case keep the answers apart.
        StandinHost host(world, script(R"({"result": )" + c.answer + "}", twoItems));
        auto r = runQx({"status"}, world.options());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    HostWorld world;
    StandinHost host(
        world, script(R"({"result": {"version": "9.1.0", "index": {"state": "loading"}, "x": "报"}})", ""));
    // With --json the host's object is printed with its keys sorted, index before version,
    // whatever order it was sent in. The exit code still tells that the index is loading.
    auto json = runQx({"status", "--json"}, world.options());
    EXPECT_EQ(json.exitCode, 5);
    EXPECT_EQ(json.out, "{\"index\":{\"state\":\"loading\"},\"version\":\"9.1.0\",\"x\":\"报\"}\n");
    auto ascii = runQx({"status", "--json", "--encoding", "ansi"}, world.options({{"LANG", "C"}}));
    EXPECT_EQ(ascii.out, "{\"index\":{\"state\":\"loading\"},\"version\":\"9.1.0\",\"x\":\"\\u62a5\"}\n");
    EXPECT_EQ(ascii.err, "");
}

TEST(QxHostLink, StatusWithoutAHostSaysWhy)
{
    // Held until the test ends. Declared before the world and the host, it is released after both
    // are gone.
    const QuilletProcessLock onlyQuillet;
    HostWorld world;
    auto none = runQx({"status"}, world.options());
    EXPECT_EQ(none.exitCode, 3);
    EXPECT_EQ(none.err, "qx: Quillet is not running (qx starts it when you search)\n");
    // JSON output keeps the exit code of the plain form, so a script can use either one.
    auto json = runQx({"status", "--json"}, world.options());
    EXPECT_EQ(json.exitCode, 3);
    EXPECT_EQ(json.out, "{\"connected\":false,\"running\":false}\n");

    // From here on a host process is running but offers no pipe, which moves the exit code from 3
    // to 4 and turns "running" to true. The explanation still goes to stderr, leaving stdout as
    // pure JSON.
    StandinHost pipeless(world, script(readyIndex, ""), {"--no-pipe"});
    auto off = runQx({"status", "--json"}, world.options());
    EXPECT_EQ(off.exitCode, 4);
    EXPECT_EQ(off.out, "{\"connected\":false,\"running\":true}\n");
    EXPECT_EQ(off.err,
        "qx: Quillet is running but does not let the command line connect: turn on \"Allow AI "
        "assistants and the command line to connect\" in Settings > AI assistants (if it is on, update "
        "Quillet)\n");

    // The pipeless host is still alive at this point, yet the message changes: a connection
    // switched off in the settings is reported ahead of what the running process shows.
    world.setSettings("[Mcp]\nEnabled=0\n");
    auto disabled = runQx({"status"}, world.options());
    EXPECT_EQ(disabled.exitCode, 4);
    EXPECT_EQ(disabled.err,
        "qx: Quillet does not let the command line connect: turn on \"Allow AI assistants and the "
        "command line to connect\" in Quillet's Settings > AI assistants\n");
}

TEST(QxHostLink, VersionReportsTheHostWhenItIsUp)
{
    HostWorld world;
    // A missing host is no error for --version; the second line is simply left out.
    auto alone = runQx({"--version"}, world.options());
    EXPECT_EQ(alone.exitCode, 0);
    EXPECT_EQ(alone.out, "qx 0.88.0\n");
    StandinHost host(world, script(readyIndex, ""));
    // The flag wins over the command it follows: find is given no query and still exits with 0.
    auto both = runQx({"find", "--version"}, world.options());
    EXPECT_EQ(both.exitCode, 0);
    EXPECT_EQ(both.out, "qx 0.88.0\nQuillet 9.1.0\n");
}

TEST(QxHostLink, WelcomeScreenOnATerminal)
{
    HostWorld world;
    QxOptions options = world.options({{"TERM", "xterm"}});
    // Makes qx treat its output as a terminal. The same options serve both runs, so only the
    // host's arrival changes the last line.
    options.outTerminal = true;
    auto down = runQx({}, options);
    EXPECT_EQ(down.exitCode, 0);
    // Only the start and the end are compared, which leaves the help lines between them free to
    // change. The status line at the end is wrapped in the escapes for dim text.
    EXPECT_TRUE(down.out.starts_with("qx: search with Quillet from the command line\n  qx \"report\""));
    EXPECT_TRUE(down.out.ends_with("every command and option\n\x1b[2mQuillet is not running (qx starts it when you "
                                   "search)\x1b[0m\n"));
    StandinHost host(world, script(readyIndex, ""));
    auto up = runQx({}, options);
    EXPECT_TRUE(up.out.ends_with("\x1b[2mQuillet 9.1.0 is running; its index is ready (1,234,567 items).\x1b[0m\n"));
}

TEST(QxHostLink, HostMisbehaviourBecomesAMessage)
{
    struct Case {
        std::string searchAnswer;
        std::map<std::string, std::string> env;
        int exitCode;
        std::string err;
    };
    // The index answer is good in every case and only the search goes wrong. Exit code 4 stands
    // for a feature turned off, 6 for a path that cannot be seen, and 7 for the other failures. In
    // the missing file case qx takes the path out of the host's sentence and drops its full stop.
    // The silent case shortens the idle limit to 1500 ms, reported as 2 seconds after rounding.
    const Case cases[] = {
        {R"({"toolError": {"code": "off", "text": "search is off: x"}})", {}, 4,
            "qx: It is turned off in Quillet's settings (Settings > AI assistants): search_files\n"},
        {R"({"toolError": {"code": "too_large", "text": "big"}})", {}, 7,
            "qx: Quillet's answer is too large to send (16 MB at most): ask for fewer with -n, or narrow the query\n"},
        {R"({"rpcError": "Unknown tool: search_files"})", {}, 7, "qx: This Quillet has no search_files; update it\n"},
        {R"({"toolError": {"text": "There is no such file: /data/gone.txt."}})", {}, 6,
            "qx: This path cannot be seen (it does not exist, may not be read, or is in a folder kept from AI): "
            "/data/gone.txt\n"},
        {R"({"toolError": {"text": "strange"}})", {}, 7, "qx: Quillet answered: strange\n"},
        {R"({"errorWithoutId": "boom"})", {}, 7, "qx: Quillet answered: boom\n"},
        {R"({"drop": true})", {}, 7, "qx: The connection to Quillet broke\n"},
        {R"({"overlong": true})", {}, 7, "qx: The connection to Quillet broke\n"},
        {R"({"rawResult": {"content": []}})", {}, 7, "qx: Quillet's answer has no result in it\n"},
        {R"({"silent": true})", {{"QX_TEST_IDLE_MS", "1500"}}, 7,
            "qx: Quillet has not answered for 2 seconds (it may be stuck); try again in a moment\n"},
    };
    for (const Case& c : cases) {
        HostWorld world;
        StandinHost host(world, script(readyIndex, c.searchAnswer));
        auto r = runQx({"x"}, world.options(c.env));
        EXPECT_EQ(r.exitCode, c.exitCode) << c.searchAnswer;
        EXPECT_EQ(r.err, c.err) << c.searchAnswer;
        // A failed search must leave stdout empty, so that a pipeline never takes an error for a
        // result.
        EXPECT_EQ(r.out, "");
    }
}

TEST(QxHostLink, OutOfOrderAnswersNotificationsAndCrLfAreRead)
{
    HostWorld world;
    // Both calls are sent together, so their replies need not come back in the order of the
    // requests. qx has to pair them by id, skip notifications in between and accept lines that end
    // in CR LF.
    const std::string deferredIndex = R"({"deferred": true, "crlf": true, "result": {"index": {"state": "ready"}}})";
    const std::string noisySearch
        = R"({"notifyBefore": true, "crlf": true, "result": {"items": [{"path": "/a", "type": "file"}]}})";
    StandinHost host(world, script(deferredIndex, noisySearch));
    auto r = runQx({"x"}, world.options());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "/a\n");
}

TEST(QxHostLink, TheIndexIsWaitedFor)
{
    const std::string loading
        = R"({"result": {"index": {"state": "loading", "volumes": [{"reading": true, "percent": 20}]}}})";
    const std::string ready = R"({"result": {"index": {"state": "ready", "refreshing": true}}})";
    {
        HostWorld world;
        // The index call is answered loading twice and then ready, so qx has to ask again until
        // the third answer.
        StandinHost host(world, script(loading + "," + loading + "," + ready, twoItems));
        auto r = runQx({"x", "--wait", "10s"}, world.options());
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "/data/report.pdf\n/data/reports\n");
        auto lines = host.received();
        // Request 3 is the search sent along with the first index call. Once the index turns out
        // to be loading, that early search is of no use and is cancelled.
        EXPECT_TRUE(hasLine(lines,
            R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"reason":"Not needed","requestId":3}})"));
    }
    {
        HostWorld world;
        StandinHost host(world, script(loading, twoItems));
        // A wait of 0 gives up on the first loading answer and suggests 30s. The run after it does
        // wait, so its message tells how long, 1500 ms rounded to 2 s, and suggests a longer time.
        auto none = runQx({"x", "--wait", "0"}, world.options());
        EXPECT_EQ(none.exitCode, 5);
        EXPECT_EQ(none.err, "qx: The index is not ready yet; wait for it with --wait 30s\n");
        auto waited = runQx({"x", "--wait", "1500ms"}, world.options());
        EXPECT_EQ(waited.exitCode, 5);
        EXPECT_EQ(waited.err,
            "qx: The index is not ready yet (waited 2 s); try again later, or wait longer with --wait 60s\n");
    }
    {
        HostWorld world;
        StandinHost host(world, script(ready, twoItems));
        auto r = runQx({"x"}, world.options());
        EXPECT_EQ(r.exitCode, 0);
        // A refreshing index is still searched and the exit code stays 0; the warning goes to
        // stderr, away from the results.
        EXPECT_EQ(r.err, "qx: The index is catching up: files changed just now may be missing\n");
    }
}

TEST(QxHostLink, TheIndexWaitDrawsAProgressLineOnATerminal)
{
    // The volumes average (20 + 31) / 2 = 25.5, shown as 26%.
    const std::string loading
        = R"({"result": {"index": {"state": "loading", "volumes": [{"reading": true, "percent": 20},
        {"reading": true, "percent": 31}]}}})";
    // This later answer works out at 10%, yet the line is expected to stay at 26%: the progress
    // shown never goes backwards.
    const std::string lower
        = R"({"result": {"index": {"state": "loading", "volumes": [{"reading": true, "percent": 10}]}}})";
    const std::string ready = R"({"result": {"index": {"state": "ready"}}})";
    // With xterm the rest of the line is erased by an escape. A dumb terminal has none, so the 25
    // characters of the text are overwritten with as many blanks before the cursor returns.
    for (const bool escapes : {true, false}) {
        HostWorld world;
        StandinHost host(world, script(loading + "," + lower + "," + ready, twoItems));
        QxOptions options = world.options({{"TERM", escapes ? "xterm" : "dumb"}});
        options.errTerminal = true;
        // Turning colour off does not turn off the erase escape, which depends on TERM alone here.
        auto r = runQx({"x", "--color", "never"}, options);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "/data/report.pdf\n/data/reports\n");
        if (escapes)
            EXPECT_EQ(r.err, "\rLoading the index, 26%...\x1b[K\rLoading the index, 26%...\x1b[K\r\x1b[K");
        else
            EXPECT_EQ(r.err, "\rLoading the index, 26%...\rLoading the index, 26%...\r                         \r");
    }
}

TEST(QxHostLink, CtrlCCancelsThePendingCallsAndExits130)
{
    HostWorld world;
    // The search is never answered, so it is still pending when the signal arrives.
    StandinHost host(world, script(readyIndex, R"({"silent": true})"));
    QxOptions options = world.options();
    std::chrono::steady_clock::time_point interrupted;
    // The callback gets the pid of the running qx. It waits for four lines, the handshake, its
    // notification and both calls, because an earlier signal could find no search to cancel.
    options.started = [&](pid_t pid) {
        host.waitReceived(4);
        interrupted = std::chrono::steady_clock::now();
        ::kill(pid, SIGINT);
    };
    auto r = runQx({"x"}, options);
    // Far sooner than the two minutes an answer is waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(20));
    EXPECT_EQ(r.exitCode, 130);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // The pending search is cancelled; on a busy machine an earlier call may
    // still be pending too and gets its own cancellation.
    auto lines = host.waitReceived(5);
    // Fatal because the iterators below start at the fifth line.
    ASSERT_GE(lines.size(), 5u);
    // The raw string needs the j delimiter: the text holds `)"` after Ctrl+C, which would end a
    // plain raw string there.
    const std::string cancelled
        = R"j({"jsonrpc":"2.0","method":"notifications/cancelled","params":{"reason":"Interrupted (Ctrl+C)","requestId":3}})j";
    EXPECT_NE(std::find(lines.begin() + 4, lines.end(), cancelled), lines.end());
    // The first four lines are the handshake and the calls; whatever follows may only be
    // cancellations.
    for (auto it = lines.begin() + 4; it != lines.end(); ++it)
        EXPECT_NE(it->find("\"notifications/cancelled\""), std::string::npos) << *it;
}

TEST(QxHostLink, NoHostNoStart)
{
    HostWorld world;
    auto r = runQx({"x", "--no-start"}, world.options());
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err, "qx: Quillet is not running (--no-start: not started)\n");

    world.setSettings("");
    // QX_TEST_START names a file that a start would create. Its absence afterwards shows that qx
    // refused with code 4 before trying to start anything.
    auto off = runQx({"x"}, world.options({{"QX_TEST_START", world.folder().file("started")}}));
    EXPECT_EQ(off.exitCode, 4);
    EXPECT_FALSE(std::filesystem::exists(world.folder().file("started")));
}

// The test hooks' files are opened as qx opens files of others: a FIFO there
// is no file to write, and nothing waits for a reader.
TEST(QxHostLink, TestHookFilesThatAreFifosNeverHoldQxUp)
{
    HostWorld world;
    const std::string fifo = world.folder().file("hook.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The start is attempted, as the first message shows, but the FIFO cannot take the marker, so
    // qx goes on to report a failed start instead of hanging.
    auto start = runQx({"x"}, world.options({{"QX_TEST_START", fifo}}));
    EXPECT_EQ(start.exitCode, 3);
    EXPECT_EQ(start.err,
        "qx: Quillet is not running; starting it...\n"
        "qx: Quillet is not running and could not be started (no quillet.service user service started, and "
        "neither an autostart entry nor the Quillet program was found)\n");
    auto open = runQx({"open", world.folder().path()}, world.options({{"QX_TEST_OPEN", fifo}}));
    EXPECT_EQ(open.exitCode, 7);
    EXPECT_EQ(open.err, "qx: Could not open " + world.folder().path() + ": Access is denied\n");
}

TEST(QxHostLink, AStartedHostThatNeverAnswersIsGivenTwelveSeconds)
{
    HostWorld world;
    const std::string marker = world.folder().file("started");
    QxOptions options = world.options({{"QX_TEST_START", marker}});
    // The run's own limit must lie well above twelve seconds, or the harness could end qx before
    // qx gives up by itself.
    options.timeoutMs = 60000;
    const auto start = std::chrono::steady_clock::now();
    auto r = runQx({"x"}, options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.err,
        "qx: Quillet is not running; starting it...\n"
        "qx: Started Quillet, but it did not answer within 12 seconds; try again in a moment\n");
    // The marker proves that a start was really made, so the exit code 3 comes from the wait and
    // not from a refusal to start.
    EXPECT_TRUE(std::filesystem::exists(marker));
    // Never sooner; later only by what a loaded machine adds.
    EXPECT_GE(took, std::chrono::seconds(12));
    EXPECT_LT(took, std::chrono::seconds(30));
}

TEST(QxHostLink, CtrlCEndsTheWaitForAStartingHost)
{
    HostWorld world;
    const std::string marker = world.folder().file("started");
    QxOptions options = world.options({{"QX_TEST_START", marker}});
    std::chrono::steady_clock::time_point interrupted;
    // A missing marker is recorded with EXPECT rather than ASSERT, so the signal is sent in any
    // case and qx does not run on.
    options.started = [&](pid_t pid) {
        // The marker is made by the start, just before the wait for the host begins.
        EXPECT_TRUE(waitForPath(marker, 30000));
        interrupted = std::chrono::steady_clock::now();
        ::kill(pid, SIGINT);
    };
    auto r = runQx({"x"}, options);
    EXPECT_EQ(r.exitCode, 130);
    // Only the starting note is there: an interrupted wait adds no message about a host that
    // failed to answer.
    EXPECT_EQ(r.err, "qx: Quillet is not running; starting it...\n");
    // Well within the twelve seconds a starting host is given.
    EXPECT_LT(std::chrono::steady_clock::now() - interrupted, std::chrono::seconds(10));
}

// qx at `path` run as `account`, or as ourselves without one; the world's files become the account's.
QxResult runQxAs(const passwd* account, const HostWorld& world, const std::string& path,
    const std::vector<std::string>& args, const QxOptions& options)
{
    if (!account)
        return runProgram(path, args, options);
    // Has to come after the test has written its files, since anything added later would still
    // belong to root and might be closed to the account.
    giveTo(world.folder().path(), *account);
    // setpriv changes the user and the group and drops root's supplementary groups, then runs the
    // path that follows its options. The arguments appended after the path therefore go to qx, not
    // to setpriv.
    std::vector<std::string> command{"--reuid=" + std::to_string(account->pw_uid),
        "--regid=" + std::to_string(account->pw_gid), "--clear-groups", path};
    command.insert(command.end(), args.begin(), args.end());
    return runProgram("/usr/bin/setpriv", command, options);
}

// An unprivileged account to see a start as a desktop user does; none when we are not root.
const passwd* unprivileged()
{
    // A null result means "run as we are", which is how runQxAs reads it.
    if (::geteuid() != 0)
        return nullptr;
    // The record belongs to the C library and may be overwritten by a later lookup, so it must not
    // be freed or kept for long.
    const passwd* nobody = ::getpwnam("nobody");
    EXPECT_TRUE(nobody && nobody->pw_uid != 0) << "no unprivileged account to drop to";
    return nobody && nobody->pw_uid != 0 ? nobody : nullptr;
}

// The pid a started stand-in wrote to its ready file, after killing it; 0 when none started.
pid_t endStartedHost(const std::string& ready)
{
    // The starting value matters: when the file does not exist the read leaves the variable alone,
    // and 0 then means that no host started.
    pid_t pid = 0;
    std::ifstream(ready) >> pid;
    // The check also keeps kill from being called with 0, which would signal the test's whole
    // process group.
    if (pid > 0)
        ::kill(pid, SIGKILL);
    return pid;
}

const std::string startingNote = "qx: Quillet is not running; starting it...\n";
// Follows startingNote on stderr when qx runs as root, because the attempt is announced before it
// is given up.
const std::string notStartedAsRoot
    = "qx: Quillet is not running and could not be started (no quillet.service user service started, and qx running "
      "as root does not start Quillet itself; run qx as your own user)\n";

// Root counts as elevated, and an elevated qx never starts the host itself;
// as root the test also drops to an unprivileged account to see the start.
TEST(QxHostLink, TheHostExecutableBesideQxIsStartedUnlessElevated)
{
    const QuilletProcessLock onlyQuillet;
    struct Run {
        QxResult result;
        pid_t hostPid = 0;
    };
    // qx copied beside a host executable in a world of its own, run as `account` when there is one.
    const auto runBesideHost = [](const passwd* account) {
        HostWorld world;
        const std::string bin = world.folder().file("bin");
        std::filesystem::create_directories(bin);
        // Both programs are copied so that they share a folder; the host is looked for beside the
        // running qx, under the name Quillet.
        std::filesystem::copy_file(qxPath(), bin + "/qx");
        std::filesystem::copy_file(standinPath(), bin + "/Quillet");
        world.folder().write("script.json", script(readyIndex, twoItems));
        const std::string ready = world.folder().file("host-ready");
        // qx starts the host itself here, so the script and the ready file reach it through the
        // inherited environment. XDG_CONFIG_DIRS points at a folder that is not created, which
        // keeps the machine's own autostart entries out of the test.
        const QxOptions options = world.options({{"QX_STANDIN_SCRIPT", world.folder().file("script.json")},
            {"QX_STANDIN_READY", ready}, {"XDG_CONFIG_DIRS", world.folder().file("xdg")}});
        Run run;
        run.result = runQxAs(account, world, bin + "/qx", {"report"}, options);
        // Has to happen inside the lambda: the ready file lives in the world, which ends on
        // return, and the started host belongs to no StandinHost that would stop it.
        run.hostPid = endStartedHost(ready);
        return run;
    };
    const auto expectStarted = [](const Run& run) {
        EXPECT_GT(run.hostPid, 0);
        EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
        EXPECT_EQ(run.result.out, "/data/report.pdf\n/data/reports\n");
        EXPECT_EQ(run.result.err, startingNote);
    };
    if (::geteuid() == 0) {
        const Run elevated = runBesideHost(nullptr);
        EXPECT_EQ(elevated.hostPid, 0);
        EXPECT_EQ(elevated.result.exitCode, 3);
        EXPECT_EQ(elevated.result.err, startingNote + notStartedAsRoot);
    }
    // Without root this runs qx directly as the current user; with root it is the second run, in a
    // fresh world.
    expectStarted(runBesideHost(unprivileged()));
}

// The desktop's autostart entry in a scratch home starts the host with the
// entry's own arguments, before any program beside qx. An entry that is a
// link to a regular entry is read, as desktops make such links; entries that
// are a FIFO, a link to a device or too large are passed over without holding
// qx up.
TEST(QxHostLink, TheAutostartEntryStartsTheHostAsTheDesktopWould)
{
    const QuilletProcessLock onlyQuillet;
    HostWorld world;
    // The space in the name makes the quotes in the Exec line matter: split at blanks, the path
    // would not lead to the program.
    const std::string apps = world.folder().file("My Apps");
    const std::string bin = world.folder().file("bin");
    const std::string autostart = world.folder().file("home/.config/autostart");
    for (const std::string& folder : {apps, bin, autostart})
        std::filesystem::create_directories(folder);
    std::filesystem::copy_file(standinPath(), apps + "/Quillet");
    std::filesystem::copy_file(standinPath(), bin + "/Quillet");
    std::filesystem::copy_file(qxPath(), bin + "/qx");
    world.folder().write("script.json", script(readyIndex, twoItems));
    const std::string ready = world.folder().file("entry-ready");
    const std::string wrong = world.folder().file("wrong-ready");
    // Builds an entry that differs only in its ready file, so the file that appears tells which
    // entry was used. The trailing %U is a desktop field code for URLs and has nothing to stand
    // for here.
    const auto entry = [&](const std::string& readyFile) {
        return "[Desktop Entry]\nType=Application\nName=Quillet\nExec=\"" + apps + "/Quillet\" --script \""
            + world.folder().file("script.json") + "\" --ready \"" + readyFile + "\" %U\n";
    };
    ASSERT_EQ(::mkfifo((autostart + "/0-fifo.desktop").c_str(), 0600), 0);
    // A valid entry padded with comments past 64 KiB. If it were read after all, the host would
    // write the wrong ready file and the test would fail.
    std::string huge = entry(wrong);
    while (huge.size() <= 64 * 1024)
        huge += "# a long comment to make the entry larger than any desktop entry\n";
    world.folder().write("home/.config/autostart/1-huge.desktop", huge);
    // /dev/zero never ends, so reading through this link without a check would hold qx up for
    // good.
    std::filesystem::create_symlink("/dev/zero", autostart + "/2-device.desktop");
    world.folder().write("linked.desktop", entry(ready));
    std::filesystem::create_symlink(world.folder().file("linked.desktop"), autostart + "/3-link.desktop");
    world.folder().write(
        "home/.config/autostart/4-other.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true\n");
    // Also a valid entry, but behind the link in name order; its ready file must stay missing, as
    // only one entry may start the host.
    world.folder().write("home/.config/autostart/5-quillet.desktop", entry(wrong));
    // The program beside qx would be started with the environment's script and this ready file.
    const std::string besideReady = world.folder().file("beside-ready");
    const QxOptions options
        = world.options({{"HOME", world.folder().file("home")}, {"XDG_CONFIG_DIRS", world.folder().file("xdg")},
            {"QX_STANDIN_SCRIPT", world.folder().file("script.json")}, {"QX_STANDIN_READY", besideReady}});

    // The elevated run goes first, while the files still belong to root, and must leave no host
    // behind, or the next run would connect to it instead of starting one.
    if (::geteuid() == 0) {
        const QxResult elevated = runQxAs(nullptr, world, bin + "/qx", {"report"}, options);
        EXPECT_EQ(elevated.exitCode, 3);
        EXPECT_EQ(elevated.err, startingNote + notStartedAsRoot);
        EXPECT_EQ(endStartedHost(ready), 0);
    }
    const QxResult r = runQxAs(unprivileged(), world, bin + "/qx", {"report"}, options);
    // Each way of starting has its own ready file, so these three checks show that the linked
    // entry was used and neither the other entries nor the program beside qx. They also stop
    // whatever was started.
    EXPECT_GT(endStartedHost(ready), 0);
    EXPECT_EQ(endStartedHost(wrong), 0);
    EXPECT_EQ(endStartedHost(besideReady), 0);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "/data/report.pdf\n/data/reports\n");
    EXPECT_EQ(r.err, startingNote);
}

// A host program that is there but cannot run is named, with the system's
// reason in the run's language.
TEST(QxHostLink, AHostProgramThatCannotRunIsNamedWithTheReason)
{
    // The {} is a placeholder for the host's path, which is known only once the world of the case
    // exists.
    const std::pair<std::string, std::string> cases[] = {
        {"en",
            "qx: Quillet is not running; starting it...\nqx: Quillet is not running, and starting {} failed: Access is "
            "denied\n"},
        {"zh", "qx: Quillet 没在运行，正在启动…\nqx: Quillet 没在运行，启动 {} 也没有成功：拒绝访问\n"},
    };
    for (const auto& [language, message] : cases) {
        HostWorld world;
        const std::string bin = world.folder().file("bin");
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(qxPath(), bin + "/qx");
        // A file with the right name that is no program, so the host is found and the failure
        // comes from trying to run it.
        world.folder().write("bin/Quillet", "not a program\n");
        const QxOptions options
            = world.options({{"QX_LANG", language}, {"XDG_CONFIG_DIRS", world.folder().file("xdg")}});
        // Run without root, since an elevated qx would refuse to start the host and never reach
        // this error.
        const QxResult r = runQxAs(unprivileged(), world, bin + "/qx", {"report"}, options);
        std::string expected = message;
        // Each message must contain {}: with nothing found, replace would be given npos and throw.
        expected.replace(expected.find("{}"), 2, bin + "/Quillet");
        EXPECT_EQ(r.exitCode, 3) << language;
        EXPECT_EQ(r.err, expected);
    }
}

TEST(QxHostLink, ABusyPipeIsWaitedForThenReported)
{
    const QuilletProcessLock onlyQuillet;
    HostWorld world;
    StandinHost host(world, script(readyIndex, twoItems), {"--busy"});
    auto r = runQx({"x"}, world.options());
    // A busy host is running, so this is code 7 and not the 3 of a missing one, and stderr holds
    // no note about starting it.
    EXPECT_EQ(r.exitCode, 7);
    EXPECT_EQ(r.err, "qx: Cannot connect to Quillet: All pipe instances are busy\n");
}
