/*
 * Runs the qx command line as a process against a scripted host and checks its exit code, both
 * output streams and the JSON arguments it sends. A typical test makes a HostWorld, starts a
 * StandinHost in it with a list of answers for each tool, then calls runQx with that world's
 * options; runCases does so for a table of runs. One host hands out a tool's answers in turn and
 * repeats the last, so the order of the runs matters. Exit code 1 stands for no result, 2 for
 * wrong usage and 6 for something not found.
 */
#include "plugin-sdk/json/value.h"
#include "tests/cli/standin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace qx::test;
namespace json = qx::plugin::json;

namespace {

const std::string readyIndex = R"({"result": {"index": {"state": "ready"}}})";

// A script whose index is ready and whose tools answer as given ("name": [answers]).
std::string tools(const std::string& answers)
{
    // The answers are spliced in as raw JSON text: one or more "name": [...] members with commas
    // between them and none at the end. An empty string would leave a comma before the closing
    // brace.
    return R"({"version": "9.1.0", "cli": 1, "tools": {"index_status": [)" + readyIndex + "], " + answers + "}}";
}

// The arguments of the last call of `tool` the host received, as compact JSON.
std::string sentArguments(const StandinHost& host, const std::string& tool)
{
    // The loop does not stop at the first match, so a later call overwrites an earlier one; the
    // result is "" when the tool was not called. Read it before the next run that calls the same
    // tool. The texts it is compared with have their keys in alphabetical order and no blanks.
    std::string found;
    for (const std::string& line : host.received()) {
        auto message = json::parse(line);
        if (message && message->get("method").asString() == "tools/call"
            && message->get("params").get("name").asString() == tool)
            found = json::dump(message->get("params").get("arguments"));
    }
    return found;
}

// Options for runs that need an environment but no HostWorld, as with qx skill.
QxOptions withEnv(std::map<std::string, std::string> env)
{
    QxOptions options;
    options.env = std::move(env);
    return options;
}

struct Run {
    std::vector<std::string> args;
    // Left empty, the arguments sent are not checked.
    std::string sent;
    int exitCode;
    std::string out;
    // The default is checked like any other value: a case that gives no text here demands that qx
    // writes nothing to standard error.
    std::string err = "";
};

// One host serves the whole table, so the cases share its list of answers. With two answers and
// four cases, the first case gets the first answer and the other three the second.
void runCases(const std::string& script, const std::string& tool, const std::vector<Run>& cases,
    std::map<std::string, std::string> env = {})
{
    HostWorld world;
    StandinHost host(world, script);
    for (const Run& c : cases) {
        auto r = runQx(c.args, world.options(env));
        // The joined arguments mark a failed check, since the cases share the same lines of code.
        std::string label;
        for (const std::string& a : c.args)
            label += a + " ";
        EXPECT_EQ(r.exitCode, c.exitCode) << label << r.err;
        EXPECT_EQ(r.out, c.out) << label;
        EXPECT_EQ(r.err, c.err) << label;
        if (!c.sent.empty()) {
            EXPECT_EQ(sentArguments(host, tool), c.sent) << label;
        }
    }
}

// Three shapes of an item: a file with all fields, a folder without a size, and a bare path.
// "name" is there to be left out of qx's JSON. In the long form 1536 bytes print as 1.5 KB and
// 123456789 as 118 MB, as 123456789 / 1048576 is about 117.7.
const std::string items = R"({"result": {"items": [
    {"path": "/data/Report 2025.pdf", "type": "file", "size": 1536, "modified": "2025-03-07T14:05:09Z", "name": "x"},
    {"path": "/data/reports/", "type": "folder", "modified": "2025-01-02T03:04:05Z"},
    {"path": "/data/big.bin", "size": 123456789}]}})";

} // namespace

TEST(QxFind, SendsTheSearchAndPrintsEachForm)
{
    // runCases makes a world of its own, so this one only holds the folders for --in. It has to
    // outlive the runs, because qx refuses a folder that does not exist.
    HostWorld scratch;
    const std::string a = scratch.folder().file("a"), b = scratch.folder().file("b");
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    // The extensions lose dots, blanks and empty parts: ".PDF; docx ," becomes ext:PDF,docx. -n 0
    // asks for 50000, and the slash after b is dropped. "size":false is sent unless -l shows sizes
    // or the sort needs them. The -0 text is given its length because a plain literal would end at
    // the first NUL: 22 + 15 + 14 = 51 bytes. The limit is the host's to apply, so -n 1 still
    // prints all three scripted items.
    runCases(tools(R"("search_files": [)" + items + "]"), "search_files",
        {
            {{"report", "--ext", ".PDF; docx ,", "-n", "20"},
                R"({"kind":"all","limit":20,"query":"report ext:PDF,docx","size":false,"sort":"relevance"})", 0,
                "/data/Report 2025.pdf\n/data/reports/\n/data/big.bin\n"},
            {{"--ext", "pdf", "-n", "0", "--sort", "newest", "--folders"},
                R"({"kind":"folders","limit":50000,"query":"ext:pdf","size":false,"sort":"modified"})", 0,
                "/data/Report 2025.pdf\n/data/reports/\n/data/big.bin\n"},
            {{"x", "--sort", "largest", "--in", a, "--in", b + "/"},
                R"({"folders":[")" + a + R"(",")" + b + R"("],"kind":"all","limit":100,"query":"x","sort":"largest"})",
                0, "/data/Report 2025.pdf\n/data/reports/\n/data/big.bin\n"},
            {{"x", "-l"}, R"({"kind":"all","limit":100,"query":"x","sort":"relevance"})", 0,
                "1.5 KB  2025-03-07 14:05  /data/Report 2025.pdf\n"
                "     -  2025-01-02 03:04  /data/reports/\n"
                "118 MB  -                 /data/big.bin\n"},
            {{"x", "--json"}, "", 0,
                R"([{"modified":"2025-03-07T14:05:09Z","path":"/data/Report 2025.pdf","type":"file"},)"
                R"({"modified":"2025-01-02T03:04:05Z","path":"/data/reports/","type":"folder"},{"path":"/data/big.bin"}])"
                "\n"},
            {{"x", "--json", "-l"}, "", 0,
                R"([{"modified":"2025-03-07T14:05:09Z","path":"/data/Report 2025.pdf","size":1536,"type":"file"},)"
                R"({"modified":"2025-01-02T03:04:05Z","path":"/data/reports/","type":"folder"},)"
                R"({"path":"/data/big.bin","size":123456789}])"
                "\n"},
            {{"x", "-0"}, "", 0, std::string("/data/Report 2025.pdf\0/data/reports/\0/data/big.bin\0", 51)},
            {{"report", "--color", "always", "-n", "1"}, "", 0,
                "\x1b[2m/data/\x1b[0m\x1b[1;31mReport\x1b[0m\x1b[1m 2025.pdf\x1b[0m\n"
                "\x1b[2m/data/\x1b[0m\x1b[1;31mreport\x1b[0m\x1b[1;34ms/\x1b[0m\n"
                "\x1b[2m/data/\x1b[0m\x1b[1mbig.bin\x1b[0m\n"},
        });
}

TEST(QxFind, RefusesBeforeConnecting)
{
    // No host runs in this world. Every case has to end at the check of its arguments.
    HostWorld world;
    world.folder().write("file.txt", "x");
    // Each case pairs the arguments with the exit code and the whole error text. A folder that
    // does not exist gives 6, while a wrong use, a file given as a folder included, gives 2. The
    // argument with a quote inside is what a shell passes on when the quotes do not pair up: the
    // path and --json arrive as one word.
    const std::pair<std::vector<std::string>, std::pair<int, std::string>> cases[] = {
        {{"find"}, {2, "qx: qx find needs a query, such as qx find \"report\"\n"}},
        {{"x", "--files", "--folders"}, {2, "qx: Use --files or --folders, not both\n"}},
        {{"x", "--sort", "big"},
            {2,
                "qx: --sort must be one of match, newest, oldest, name, folder, type, largest, smallest, not "
                "\"big\"\n"}},
        {{"x", "--in", "/nonexistent/folder"}, {6, "qx: There is no such folder: /nonexistent/folder\n"}},
        {{"x", "--in", world.folder().file("file.txt")},
            {2, "qx: This is a file, not a folder: " + world.folder().file("file.txt") + "\n"}},
        {{"x", "--in", "/data/My Folder\" --json"},
            {2,
                "qx: The path has a quote in it: /data/My Folder\" --json\nThe quotes in the command most likely do "
                "not pair up, so the arguments after it were taken in too; check the quotes in the command\n"}},
        {{"x", "-n", "50001"}, {2, "qx: -n must be between 0 and 50000\n"}},
    };
    for (const auto& [args, expected] : cases) {
        auto r = runQx(args, world.options({{"QX_TEST_START", world.folder().file("started")}}));
        EXPECT_EQ(r.exitCode, expected.first) << args[0];
        EXPECT_EQ(r.err, expected.second);
    }
    // All the runs named the same file in QX_TEST_START, so one look at the end covers them all.
    EXPECT_FALSE(std::filesystem::exists(world.folder().file("started")));
}

TEST(QxFind, NothingFoundAndCutShortHints)
{
    // The first case takes the empty answer, which gives exit code 1 and no message; the others
    // repeat the cut one. Which hint follows depends on the limit: two items with -n 2 fill the
    // limit, so -n 0 is suggested. With -n 0 or the default 100, two items are fewer than were
    // asked for, so the hint blames the size of the answer.
    runCases(tools(R"("search_files": [{"result": {"items": []}},
                 {"result": {"truncated": true, "items": [{"path": "/a"}, {"path": "/b"}]}}])"),
        "search_files",
        {
            {{"x"}, "", 1, ""},
            {{"x", "-n", "0"}, "", 0, "/a\n/b\n",
                "qx: Only the first 2 are listed: one answer holds about 15 MB at most; narrow the query, or use "
                "--in\n"},
            {{"x"}, "", 0, "/a\n/b\n",
                "qx: Only the first 2 are listed: one answer holds about 15 MB at most; narrow the query, or use "
                "--in\n"},
            {{"x", "-n", "2"}, "", 0, "/a\n/b\n",
                "qx: Only the first 2 are listed: -n 0 lists all, or narrow the query\n"},
        });
}

TEST(QxLs, ListsOneFolder)
{
    HostWorld world;
    world.folder().write("My Folder/x", "");
    world.folder().write("file.txt", "");
    // The answer gives a total, so the hint can say "2 of 120000".
    StandinHost host(world, tools(R"("list_folder": [{"result": {"truncated": true, "total": 120000,
        "items": [{"path": "/x/a", "type": "folder"}, {"path": "/x/b"}]}}])"));
    // An unquoted path with a blank arrives as two words. qx joins them because "My Folder"
    // exists, and sends the path without its last slash.
    auto r = runQx({"ls", world.folder().file("My"), "Folder/", "-n", "2"}, world.options());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "/x/a\n/x/b\n");
    EXPECT_EQ(r.err, "qx: Only the first 2 of 120000 are listed: -n 0 lists all\n");
    EXPECT_EQ(sentArguments(host, "list_folder"),
        R"({"kind":"all","limit":2,"path":")" + world.folder().file("My Folder") + R"(","size":false})");
    // The root keeps its slash, though a last slash is dropped elsewhere. -l shows sizes, so
    // "size":false is not sent.
    r = runQx({"ls", "-l", "--files", "/"}, world.options());
    EXPECT_EQ(sentArguments(host, "list_folder"), R"({"kind":"files","limit":100,"path":"/"})");

    // Unlike "My" and "Folder/" above, these words do not join into a folder that exists, so they
    // count as two folders.
    auto two = runQx({"ls", "a", "b"}, world.options());
    EXPECT_EQ(two.exitCode, 2);
    EXPECT_EQ(two.err, "qx: qx ls lists one folder at a time\n");
    auto file = runQx({"ls", world.folder().file("file.txt")}, world.options());
    EXPECT_EQ(file.exitCode, 2);
    EXPECT_EQ(file.err, "qx: This is a file, not a folder: " + world.folder().file("file.txt") + "\n");
}

TEST(QxLs, TheHostsRefusalNamesThePath)
{
    HostWorld world;
    // The text of the host's error does not reach the user: qx goes by the code not_found, writes
    // its own message with the path in it, and ends with 6.
    StandinHost host(
        world, tools(R"("list_folder": [{"toolError": {"code": "not_found", "text": "Folder is not in the index"}}])"));
    auto r = runQx({"ls", "/nonexistent/place"}, world.options());
    EXPECT_EQ(r.exitCode, 6);
    EXPECT_EQ(r.err,
        "qx: This folder is not in the index (it does not exist, is excluded, or is on a drive that is not "
        "indexed): /nonexistent/place\n");
}

TEST(QxRecent, AsksAgainWithHiddenFilesInOneFolder)
{
    HostWorld world;
    const std::string folder = world.folder().path();
    // The first run uses up two answers, the empty one and the one with a hidden file; the third
    // is left for the run without --in.
    StandinHost host(
        world, tools(R"("recent_files": [{"result": {"items": []}}, {"result": {"items": [{"path": "/h/.x"}]}},
        {"result": {"items": []}}])"));
    auto r = runQx({"recent", "--in", folder, "--days", "3", "--ext", "docx,xlsx"}, world.options());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "/h/.x\n");
    EXPECT_EQ(r.err,
        "qx: Only files in system, program or tool folders (or hidden ones) changed here: usually left "
        "out, listed this time\n");
    // These are the arguments of the second request. It repeats the first with include_hidden and
    // include_system added, which is done only after an empty answer for one folder.
    EXPECT_EQ(sentArguments(host, "recent_files"),
        R"({"days":3,"extensions":["docx","xlsx"],"folder":")" + folder
            + R"(","include_hidden":true,"include_system":true,"kind":"files","limit":100,"size":false})");
    // Without --in an empty answer is final: the last request has no include_ keys and the exit
    // code is 1. --days 0 means no limit in days and is left out of the request.
    auto once = runQx({"recent", "--folders", "--days", "0", "-l"}, world.options());
    EXPECT_EQ(once.exitCode, 1);
    EXPECT_EQ(sentArguments(host, "recent_files"), R"({"kind":"folders","limit":100})");

    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"recent", "x"}, "qx: qx recent takes no query: --in keeps to a folder, --ext to types\n"},
        {{"recent", "--in", folder, "--in", folder}, "qx: qx recent takes one --in\n"},
        {{"recent", "--days", "36501"}, "qx: --days must be between 0 and 36500\n"},
    };
    // These are refused for their arguments alone, so they use up none of the host's answers.
    for (const auto& [args, err] : refused) {
        auto bad = runQx(args, world.options());
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_EQ(bad.err, err);
    }
}

TEST(QxGrep, PrintsHitsWithTheirPlaces)
{
    // One hit for each kind of place. The second has no kind and is read as a line, the cell has a
    // sheet but no number and prints as [Data], and the last has no line number and prints 0.
    // "complete": false is what brings the note about the time limit.
    const std::string hits = R"({"result": {"complete": false, "items": [
        {"path": "/d/a.txt", "location": {"kind": "line", "line": 12}, "snippet": "TODO: fix", "name": "a"},
        {"path": "/d/a.txt", "location": {"line": 7}, "snippet": "x"},
        {"path": "/d/b.pdf", "location": {"kind": "page", "number": 3}, "snippet": "p"},
        {"path": "/d/c.pptx", "location": {"kind": "slide", "number": 2}, "snippet": "s"},
        {"path": "/d/d.xlsx", "location": {"kind": "row", "sheet": "Sheet1", "number": 12}, "snippet": "r"},
        {"path": "/d/e", "location": {"kind": "cell", "sheet": "Data"}, "snippet": "c"},
        {"path": "/d/f", "location": {"kind": "line"}, "snippet": "z"}]}})";
    // 10s is sent as 10000 milliseconds, and 0s sends no timeout_ms at all. -n 0 asks for 2000
    // here, not the 50000 of a file search. With -0 only paths are printed, each once although
    // a.txt has two hits: 9 + 9 + 10 + 10 + 5 + 5 = 48 bytes with the NULs. --color always colours
    // the note on standard error too.
    runCases(tools(R"("search_content": [)" + hits + "]"), "search_content",
        {
            {{"grep", "TODO ext:py;js", "--timeout", "10s"},
                R"({"limit":100,"query":"TODO ext:py;js","timeout_ms":10000})", 0,
                "/d/a.txt:12:TODO: fix\n/d/a.txt:7:x\n/d/b.pdf:p3:p\n/d/c.pptx:s2:s\n/d/d.xlsx:[Sheet1]r12:r\n"
                "/d/e:[Data]:c\n/d/f:0:z\n",
                "qx: The search stopped at its time limit, so results may be missing; --timeout 30s searches longer\n"},
            {{"grep", "x", "-n", "0", "--timeout", "0s", "-0"}, R"({"limit":2000,"query":"x"})", 0,
                std::string("/d/a.txt\0/d/b.pdf\0/d/c.pptx\0/d/d.xlsx\0/d/e\0/d/f\0", 48),
                "qx: The search stopped at its time limit, so results may be missing; --timeout 30s searches longer\n"},
            {{"grep", "TODO", "--color", "always", "-n", "1"}, "", 0,
                "\x1b[35m/d/a.txt\x1b[0m:\x1b[32m12\x1b[0m:\x1b[1;31mTODO\x1b[0m: fix\n"
                "\x1b[35m/d/a.txt\x1b[0m:\x1b[32m7\x1b[0m:x\n\x1b[35m/d/b.pdf\x1b[0m:\x1b[32mp3\x1b[0m:p\n"
                "\x1b[35m/d/c.pptx\x1b[0m:\x1b[32ms2\x1b[0m:s\n\x1b[35m/d/d.xlsx\x1b[0m:\x1b[32m[Sheet1]r12\x1b[0m:r\n"
                "\x1b[35m/d/e\x1b[0m:\x1b[32m[Data]\x1b[0m:c\n\x1b[35m/d/f\x1b[0m:\x1b[32m0\x1b[0m:z\n",
                "\x1b[2mqx: \x1b[0m\x1b[2mThe search stopped at its time limit, so results may be missing; --timeout "
                "30s searches longer\x1b[0m\n"},
        });
    HostWorld world;
    // The two answers tell two empty results apart: a queued search did not run and gives 7, while
    // a finished one without hits gives 1.
    StandinHost host(
        world, tools(R"("search_content": [{"result": {"queued": true, "items": []}}, {"result": {"items": []}}])"));
    auto queued = runQx({"grep", "x"}, world.options());
    EXPECT_EQ(queued.exitCode, 7);
    // Only the start of the message is fixed here; the rest may change without failing the test.
    EXPECT_TRUE(queued.err.starts_with("qx: Nothing was searched: another content search")) << queued.err;
    EXPECT_EQ(runQx({"grep", "x"}, world.options()).exitCode, 1);
    EXPECT_EQ(runQx({"grep"}, world.options()).err, "qx: qx grep needs a query, such as qx grep \"report\"\n");
}

TEST(QxGrep, ASnippetKeepsItsTabOnATerminal)
{
    HostWorld world;
    StandinHost host(world, tools(R"("search_content": [{"result": {"items": [
        {"path": "/d/a.tsv", "location": {"kind": "line", "line": 2}, "snippet": "total\t42\u001b[2J\r\nend"}]}}])"));
    // Output counts as a terminal here, and --color never keeps qx's own colour codes out of it.
    // In the expected text the escape character has become a space and the CR LF pair a
    // written-out \n.
    QxOptions options = world.options({{"TERM", "xterm"}});
    options.outTerminal = true;
    auto r = runQx({"grep", "total", "--color", "never"}, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The TAB stays; the other controls cannot act and the hit stays on its line.
    EXPECT_NE(r.out.find("/d/a.tsv:2:total\t42 [2J\\nend"), std::string::npos) << r.out;
}

TEST(QxText, ReadsInPiecesWithinTheBudget)
{
    HostWorld world;
    // The file only has to exist, as the text comes from the script.
    world.folder().write("plan.txt", "");
    const std::string file = world.folder().file("plan.txt");
    // The emoji is a surrogate pair in JSON and counts as two characters. After 19999 letters one
    // character of the 20000 is left, so the emoji does not fit, and the text must end before it
    // and not in its middle.
    const std::string firstPiece = std::string(19999, 'a') + "\xF0\x9F\x98\x80" + "b";
    StandinHost host(world,
        tools(R"("read_file_text": [
        {"toolError": {"code": "too_large", "text": "big"}},
        {"toolError": {"code": "too_large", "text": "big"}},
        {"result": {"text": ")"
            + firstPiece + R"(", "chars": 50000, "offset": 0}},
        {"result": {"text": "\ud83d\ude00b", "chars": 50000, "offset": 19999}}])"));
    auto r = runQx({"text", file}, world.options());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, std::string(19999, 'a'));
    // The next offset is the number of characters printed, 19999, and 50000 - 19999 leaves 30001.
    EXPECT_EQ(r.err, "qx: 30001 more characters: go on with --from 19999\n");
    // Gathers every request in order, where sentArguments would give only the last.
    std::vector<std::string> asked;
    for (const std::string& line : host.received()) {
        auto message = json::parse(line);
        if (message && message->get("params").get("name").asString() == "read_file_text")
            asked.push_back(json::dump(message->get("params").get("arguments")));
    }
    const std::string path = R"(,"path":")" + file + R"("})";
    // Each too_large answer cuts the request to a quarter: 20000, 5000, 1250. The scripted piece
    // is longer than asked for, and qx keeps 19999 characters of it. One character of the budget
    // remains, so the last request asks for 1, and its emoji again does not fit.
    EXPECT_EQ(asked,
        (std::vector<std::string>{R"({"max_chars":20000,"offset":0)" + path, R"({"max_chars":5000,"offset":0)" + path,
            R"({"max_chars":1250,"offset":0)" + path, R"({"max_chars":1,"offset":19999)" + path}));
}

TEST(QxText, NotesAndTheJsonForm)
{
    HostWorld world;
    world.folder().write("f.txt", "");
    const std::string file = world.folder().file("f.txt");
    // One answer for each of the first five runs, in their order. The three runs at the end are
    // refused for their arguments and need none.
    StandinHost host(world, tools(R"("read_file_text": [
        {"result": {"text": "hello world!", "chars": 12, "offset": 0, "kind": "text"}},
        {"result": {"text": "", "chars": 12, "offset": 40}},
        {"result": {"text": "", "chars": 0, "kind": "document"}},
        {"result": {"text": "", "chars": 0}},
        {"result": {"text": "hello", "chars": 12, "offset": 0, "kind": "text", "cut": true}}])"));
    // --max 5 keeps five of the twelve characters, and next_offset says where to go on. "cut"
    // stays false, because it tells of the host's reading of the file and not of --max.
    auto whole = runQx({"text", file, "--json", "--max", "5"}, world.options());
    EXPECT_EQ(whole.out,
        R"({"chars":12,"cut":false,"kind":"text","next_offset":5,"offset":0,"path":")" + file
            + R"(","text":"hello"})"
              "\n");
    auto past = runQx({"text", file, "--from", "40"}, world.options());
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_EQ(past.err, "qx: Nothing left to read: the text has 12 characters and --from 40 is past them\n");
    // Both this answer and the next have no text. The kind "document" makes it a likely scan;
    // without a kind the file is called empty.
    auto scanned = runQx({"text", file}, world.options());
    EXPECT_EQ(scanned.exitCode, 1);
    EXPECT_EQ(scanned.err, "qx: No text in it: perhaps a scanned document (pictures of pages)\n");
    auto empty = runQx({"text", file}, world.options());
    EXPECT_EQ(empty.err, "qx: The file is empty\n");
    // --max 0 sets no limit. The host gave 5 of 12 characters, so 7 are left, and "cut": true adds
    // the second note.
    auto cut = runQx({"text", file, "--max", "0"}, world.options());
    EXPECT_EQ(cut.out, "hello");
    EXPECT_EQ(cut.err,
        "qx: 7 more characters: go on with --from 5\n"
        "qx: The file is long: Quillet read only its first part (16 MB of text)\n");

    EXPECT_EQ(runQx({"text"}, world.options()).err, "qx: qx text needs a file, such as qx text ~/Docs/plan.docx\n");
    EXPECT_EQ(runQx({"text", "a.txt", "b.txt"}, world.options()).err, "qx: qx text reads one file at a time\n");
    EXPECT_EQ(runQx({"text", world.folder().path()}, world.options()).err,
        "qx: This is a folder; list it with qx ls: " + world.folder().path() + "\n");
}

TEST(QxClip, OneEntryALine)
{
    // The first text mixes a newline, a TAB, a CR LF pair and a lone CR, to show how an entry is
    // kept on one line.
    const std::string entries = R"({"result": {"items": [
        {"kind": "text", "text": "\n\t\r\nlone\rcr"},
        {"kind": "image", "width": 1920, "height": 1080},
        {"kind": "link", "text": "https://invoice.example", "truncated": true}]}})";
    // In the list the CR LF pair and the lone CR each become one written-out \n, a picture shows
    // its size, and a cut text ends in dots. With -0 the text stays as it is, pictures are left
    // out and more characters are asked for, 20000 instead of 300: 12 + 24 = 36 bytes with the
    // NULs. LINK is sent in lower case, and -n 0 asks for 100.
    runCases(tools(R"("clipboard_history": [)" + entries + "," + entries + R"(, {"result": {"items": []}}])"),
        "clipboard_history",
        {
            {{"clip", "invoice", "--kind", "LINK", "-n", "0"},
                R"({"kind":"link","limit":100,"max_chars":300,"query":"invoice"})", 0,
                "\\n\\t\\nlone\\ncr\n[picture 1920x1080]\nhttps://invoice.example...\n"},
            {{"clip", "-0"}, R"({"kind":"all","limit":100,"max_chars":20000})", 0,
                std::string("\n\t\r\nlone\rcr\0https://invoice.example\0", 36)},
            {{"clip", "--json"}, "", 1, "[]\n"},
        });
    HostWorld world;
    StandinHost host(world, tools(R"("clipboard_history": [)" + entries + "]"));
    // In Chinese the picture's sides are joined by × and the cut text ends in a single … instead
    // of three dots.
    auto zh = runQx({"clip"}, world.options({{"QX_LANG", "zh"}}));
    EXPECT_NE(zh.out.find("[图片 1920×1080]\nhttps://invoice.example…\n"), std::string::npos);
    auto bad = runQx({"clip", "-n", "101"}, world.options());
    EXPECT_EQ(bad.err, "qx: -n must be between 0 and 100\n");
}

TEST(QxClip, RefusalsNameTheSwitch)
{
    HostWorld world;
    // The code "off" comes with the name of a setting. qx turns that into its own sentence saying
    // where to switch it on, and ends with 4.
    StandinHost host(world,
        tools(
            R"("clipboard_history": [{"toolError": {"code": "off", "setting": "clipboard_history", "text": "off"}}])"));
    auto r = runQx({"clip"}, world.options());
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.err,
        "qx: Quillet is not keeping a clipboard history: turn on \"Keep a clipboard history\" in "
        "Settings > Clipboard\n");
}

TEST(QxPlugin, ActionsTablesAndStates)
{
    HostWorld world;
    // The content does not matter: the file has to exist so that the install below can name a
    // package by its path.
    world.folder().write("me.hello-1.0.0.qxplugin", "zip");
    const std::string package = world.folder().file("me.hello-1.0.0.qxplugin");
    // plugins_list and plugins_install have two answers each, so their runs have to keep this
    // order. plugins_search has one, which serves both the English and the Chinese run.
    StandinHost host(world, tools(R"(
        "plugins_list": [{"result": {"plugins": [
            {"id": "quillet.tools", "version": "1.2.0", "name": "Tools", "state": "on"},
            {"id": "me.hello", "version": "10.0", "name": "Hello", "state": "strange", "error": "bad\nthing"}]}},
            {"result": {"plugins": []}}],
        "plugins_search": [{"result": {"plugins": [
            {"id": "quillet.translate", "version": "2.0", "name": "翻译", "state": "update", "installed": "1.0.0",
             "review": "official", "description": "Translate text"}]}}],
        "plugins_install": [{"result": {"state": "asking", "message": "Quillet asks you."}},
                            {"result": {"state": "done", "message": "Installed."}}],
        "plugins_switch": [{"result": {"state": "on", "message": "On."}}],
        "plugins_remove": [{"result": {"state": "failed", "code": "not_found", "message": "No such plugin."}}])"));
    auto list = runQx({"plugin", "LIST"}, world.options());
    EXPECT_EQ(list.exitCode, 0);
    // The columns are as wide as their longest value. A state qx does not know leaves its column
    // blank, and the newline in the error becomes a space to keep one plugin on one line.
    EXPECT_EQ(list.out, "quillet.tools  1.2.0  on  Tools\nme.hello       10.0       Hello  bad thing\n");
    // With --json an empty list is still valid JSON on standard output, while the message goes to
    // standard error.
    auto none = runQx({"plugin", "list", "--json"}, world.options());
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "[]\n");
    EXPECT_EQ(none.err, "qx: No plugin matches\n");
    auto search = runQx({"plugin", "search"}, world.options());
    EXPECT_EQ(sentArguments(host, "plugins_search"), R"({"query":""})");
    EXPECT_EQ(search.out, "quillet.translate  2.0  update (1.0.0)  official  翻译: Translate text\n");
    auto zh = runQx({"plugin", "search", "翻译"}, world.options({{"QX_LANG", "zh"}}));
    EXPECT_EQ(zh.out, "quillet.translate  2.0  可更新 (1.0.0)  官方  翻译：Translate text\n");

    // "asking" means the user has yet to agree, so the exit code is 1 although the host took the
    // request. The second install answer is "done" and gives 0.
    auto asking = runQx({"plugin", "install", package}, world.options());
    EXPECT_EQ(asking.exitCode, 1);
    EXPECT_EQ(asking.out, "Quillet asks you.\n");
    EXPECT_EQ(sentArguments(host, "plugins_install"), R"({"path":")" + package + R"("})");
    // A package file was sent under "path"; this word is no file and goes under "id".
    auto byId = runQx({"plugin", "install", "quillet.translate"}, world.options());
    EXPECT_EQ(byId.exitCode, 0);
    EXPECT_EQ(sentArguments(host, "plugins_install"), R"({"id":"quillet.translate"})");
    // Actions are matched without regard to case. disable uses the same tool as enable would, with
    // "on" set to false.
    runQx({"plugin", "Disable", "me.hello"}, world.options());
    EXPECT_EQ(sentArguments(host, "plugins_switch"), R"({"id":"me.hello","on":false})");
    // The whole answer goes to standard output as JSON and its message to standard error. The code
    // not_found decides the exit code 6.
    auto removed = runQx({"plugin", "remove", "nope", "--json"}, world.options());
    EXPECT_EQ(removed.exitCode, 6);
    EXPECT_EQ(removed.out,
        R"({"code":"not_found","message":"No such plugin.","state":"failed"})"
        "\n");
    EXPECT_EQ(removed.err, "qx: No such plugin.\n");

    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"plugin"},
            "qx: qx plugin needs an action: list, search [words], install <package, folder or id>, enable "
            "<id>, disable <id>, remove <id>; see qx help plugin\n"},
        {{"plugin", "frobnicate"},
            "qx: qx plugin has no action frobnicate; there are list, search, install, enable, "
            "disable and remove\n"},
        {{"plugin", "list", "extra"}, "qx: qx plugin list takes no words; qx plugin search looks in the library\n"},
        {{"plugin", "install"},
            "qx: qx plugin install needs one package, folder or id of the library, such as qx "
            "plugin install my-plugin.qxplugin\n"},
        {{"plugin", "enable", "a", "b"},
            "qx: qx plugin enable needs one plugin id, such as qx plugin enable "
            "quillet.tools\n"},
    };
    // Refused for the words alone; the message names the action and what it needs.
    for (const auto& [args, err] : refused) {
        auto bad = runQx(args, world.options());
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_EQ(bad.err, err);
    }
}

TEST(QxOpen, OpensTypedPathsAndCheckedMatches)
{
    HostWorld world;
    // Where QX_TEST_OPEN points, the runs note what they would open, so nothing is opened on the
    // machine and the order can be checked at the end.
    const std::string log = world.folder().file("opened.log");
    StandinHost host(world, tools(R"("search_files": [{"result": {"items": [{"path": "/data/plan.docx"}]}}])"));
    auto typed = runQx({"open", world.folder().path()}, world.options({{"QX_TEST_OPEN", log}}));
    EXPECT_EQ(typed.exitCode, 0) << typed.err;
    EXPECT_EQ(typed.out, world.folder().path() + "\n");
    // A path typed by the user is opened without asking the host, so the host has received nothing
    // yet.
    EXPECT_TRUE(host.received().empty());

    // The stand-in is no "Quillet" in the folder above qx: nothing found through it is opened.
    auto stranger = runQx({"open", "plan"}, world.options({{"QX_TEST_OPEN", log}}));
    EXPECT_EQ(stranger.exitCode, 7);
    EXPECT_EQ(stranger.err,
        "qx: The program at the other end of the pipe is not Quillet (" + standinPath() + "): nothing was opened\n");

    // The pipe's name ends in the numeric id of the current user, so it has to be put together
    // when the test runs.
    const std::string pipe = "Quillet.Mcp." + std::string("S-1-22-1-") + std::to_string(::getuid());
    auto searched = runQx({"open", "plan", "--sort", "newest", "--pipe", pipe},
        world.options({{"QX_TEST_OPEN", log}, {"QX_TEST_ELEVATED", "1"}}));
    EXPECT_EQ(searched.exitCode, 0) << searched.err;
    EXPECT_EQ(searched.out, "/data/plan.docx\n");
    // Only one match is to be opened, so the search asks for a limit of 1.
    EXPECT_EQ(sentArguments(host, "search_files"),
        R"({"kind":"all","limit":1,"query":"plan","size":false,"sort":"modified"})");
    runQx({"open", "plan", "--reveal", "--pipe", pipe},
        world.options({{"QX_TEST_OPEN", log}, {"QX_TEST_ELEVATED", "1"}}));
    // Three lines for four runs: the refused one left none. The searched file is noted as
    // user-open where the typed one was open, and --reveal notes reveal in place of opening.
    std::ifstream file(log);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "open " + world.folder().path() + "\nuser-open /data/plan.docx\nreveal /data/plan.docx\n");
}

namespace {

// qx as run on a system without some programs: in a private mount namespace
// where they are /dev/null, which is no program. Empty when this machine
// makes no such namespace.
std::optional<QxResult> runWithout(const std::vector<std::string>& hidden, const std::string& program,
    const std::vector<std::string>& args, const QxOptions& options)
{
    // Private propagation keeps the mounts made inside from reaching the rest of the system.
    // Mounting needs root, so any other user is mapped to root within the new namespace.
    std::vector<std::string> unshare{"--mount", "--propagation", "private"};
    if (::geteuid() != 0)
        unshare.push_back("--map-root-user");
    // The same options are first tried with /bin/true. This tells a machine that makes no
    // namespaces, which gives nullopt, from a program that fails, whose result is returned.
    std::vector<std::string> probe = unshare;
    probe.push_back("/bin/true");
    if (runProgram("/usr/bin/unshare", probe, options).exitCode != 0)
        return std::nullopt;
    std::string script = "for p in";
    // The paths stand between single quotes in the script, so they must not contain one.
    for (const std::string& path : hidden)
        script += " '" + path + "'";
    // Paths that do not exist are skipped, as there is nothing to hide. A failed mount ends with
    // 97 before the program starts, so it cannot pass for a run with the programs hidden. exec
    // puts the program in the shell's place, which makes the exit code its own.
    script += "; do if [ -e \"$p\" ]; then mount --bind /dev/null \"$p\" || exit 97; fi; done; exec \"$@\"";
    std::vector<std::string> command = unshare;
    // The word "sh" becomes $0 of the script, so "$@" starts with the program itself.
    command.insert(command.end(), {"/bin/sh", "-c", script, "sh", program});
    command.insert(command.end(), args.begin(), args.end());
    return runProgram("/usr/bin/unshare", command, options);
}

// The usual folders of an installed program. Where /bin is a link to /usr/bin, the first two name
// the same file.
std::vector<std::string> everywhere(const std::string& name)
{
    return {"/usr/bin/" + name, "/bin/" + name, "/usr/local/bin/" + name};
}

} // namespace

// Without xdg-open, the desktop's other opener, gio, opens the file with the
// user's default program; without either, the missing opener is named.
TEST(QxOpen, TheDesktopsOpenerOpensATypedPath)
{
    HostWorld world;
    const auto at = [&](const std::string& relative) { return world.folder().file(relative); };
    const std::string opened = at("opened.log");
    // A default program that appends its arguments to a log, which shows both that it ran and with
    // which path.
    world.folder().write("recorder", "#!/bin/sh\necho \"$@\" >> '" + opened + "'\n");
    ::chmod(at("recorder").c_str(), 0755);
    // The entry makes the recorder known for text/plain, and mimeapps.list makes it the default
    // for that type.
    world.folder().write("data/applications/recorder.desktop",
        "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + at("recorder") + " %f\nMimeType=text/plain;\n");
    world.folder().write("config/mimeapps.list", "[Default Applications]\ntext/plain=recorder.desktop\n");
    world.folder().write("notes.txt", "plans\n");
    auto options = world.options({{"HOME", world.folder().path()}, {"XDG_DATA_HOME", at("data")},
        {"XDG_CONFIG_HOME", at("config")}, {"XDG_DATA_DIRS", "/usr/share"}});

    // Only xdg-open is hidden, so the opening has to go through gio.
    const auto byGio = runWithout(everywhere("xdg-open"), qxPath(), {"open", at("notes.txt")}, options);
    if (!byGio)
        GTEST_SKIP() << "no private mount namespace here";
    EXPECT_EQ(byGio->exitCode, 0) << byGio->err;
    EXPECT_EQ(byGio->out, at("notes.txt") + "\n");
    // The recorder is a process of its own and may write after qx has ended, so the log is waited
    // for before it is read.
    ASSERT_TRUE(waitForFile(opened, 30000));
    std::ifstream log(opened);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(log), {}), at("notes.txt") + "\n");

    // Now both openers are hidden, in every folder where they may lie.
    std::vector<std::string> openers = everywhere("xdg-open");
    for (const std::string& gio : everywhere("gio"))
        openers.push_back(gio);
    const std::pair<const char*, std::string> languages[] = {
        {"en",
            "qx: Could not open " + at("notes.txt")
                + ": neither xdg-open nor gio, the programs that open files, is installed (package xdg-utils or "
                  "libglib2.0-bin)\n"},
        {"zh",
            "qx: 打不开 " + at("notes.txt")
                + "：没有装打开文件用的程序 xdg-open 或 gio（软件包 xdg-utils 或 libglib2.0-bin）\n"},
    };
    for (const auto& [language, message] : languages) {
        // Only the language changes between the two runs; the rest of the environment stays.
        options.env["QX_LANG"] = language;
        const auto none = runWithout(openers, qxPath(), {"open", at("notes.txt")}, options);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->exitCode, 7) << language;
        EXPECT_EQ(none->err, message);
    }
}

// The pipe's server is trusted where qx's own start rule would start the
// host: above its bin folder, beside it, the autostart entry's program, the
// user service's, each compared with links resolved; any other "Quillet" is not.
TEST(QxOpen, TheHostWhereQxStartsItPassesThePeerCheck)
{
    // Held until the test ends, because every case below runs a program named Quillet.
    const QuilletProcessLock onlyQuillet;
    // The folders are relative to the case's world, and an empty hostFolder means the world's own
    // folder, one above bin. "bin-link" is a mark for the link case and not a folder.
    struct Case {
        const char* name;
        const char* qxFolder;
        const char* hostFolder;
        // Where the desktop's files name the host: "autostart", "unit", or nothing.
        const char* namedBy;
        bool trusted;
    };
    const Case cases[] = {
        {"above bin", "bin", "", "", true},
        {"beside qx in bin", "bin", "bin", "", true},
        {"beside qx elsewhere", "opt/q", "opt/q", "", true},
        {"a link beside qx", "bin", "bin-link", "", true},
        {"the autostart entry's", "bin", "apps", "autostart", true},
        {"the user service's", "bin", "service", "unit", true},
        {"anywhere else", "bin", "elsewhere", "", false},
    };
    for (const Case& c : cases) {
        HostWorld world;
        const auto at = [&](const std::string& relative) { return world.folder().file(relative); };
        const std::string qx = at(c.qxFolder) + "/qx";
        std::filesystem::create_directories(at(c.qxFolder));
        // A copy, so that qx itself lies in the case's folder. The program in the build folder
        // would look for its host around that place.
        std::filesystem::copy_file(qxPath(), qx);
        std::string host
            = std::string(c.hostFolder).empty() ? world.folder().path() + "/Quillet" : at(c.hostFolder) + "/Quillet";
        // The path the host is started by. It differs from the real file only in the link case.
        std::string runAs = host;
        if (std::string(c.hostFolder) == "bin-link") {
            // Quillet beside qx is a link to the program in another folder.
            host = at("real") + "/Quillet";
            runAs = at(c.qxFolder) + "/Quillet";
        }
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::filesystem::copy_file(standinPath(), host);
        // The link's folder is there already, since it is the one made for qx above.
        if (runAs != host)
            std::filesystem::create_symlink(host, runAs);
        if (std::string(c.namedBy) == "autostart")
            world.folder().write("home/.config/autostart/quillet.desktop",
                "[Desktop Entry]\nType=Application\nName=Quillet\nExec=" + host + " --background\n");
        if (std::string(c.namedBy) == "unit")
            world.folder().write("home/.config/systemd/user/quillet.service",
                "[Unit]\nDescription=Quillet\n[Service]\nExecStart=" + host + " --background\n");
        const std::string script = tools(R"("search_files": [{"result": {"items": [{"path": "/data/plan.docx"}]}}])");
        StandinHost running(world, script, {}, runAs);
        // HOME leads to the entry or unit written above. The system folders point to a place this
        // test does not fill, so the machine's own files cannot name another host.
        auto options = world.options({{"QX_TEST_OPEN", at("opened.log")}, {"HOME", at("home")},
            {"XDG_CONFIG_DIRS", at("xdg")}, {"XDG_DATA_DIRS", at("xdg")}});
        // Runs the copy in the case's folder; runQx would not use it.
        auto r = runProgram(qx, {"open", "plan"}, options);
        if (c.trusted) {
            EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
            EXPECT_EQ(r.out, "/data/plan.docx\n") << c.name;
        } else {
            EXPECT_EQ(r.exitCode, 7) << c.name;
            // The message gives the path of the program that answered, so the user can see which
            // one it was.
            EXPECT_EQ(r.err,
                "qx: The program at the other end of the pipe is not Quillet (" + host + "): nothing was opened\n")
                << c.name;
        }
    }
}

TEST(QxSkill, PrintsAndInstalls)
{
    // QUILLET_SOURCE_DIR must be set when the tests run: getenv's result goes straight into a
    // std::string, which cannot take null.
    std::ifstream resource(std::string(std::getenv("QUILLET_SOURCE_DIR")) + "/cli/skill/SKILL.md");
    const std::string skill((std::istreambuf_iterator<char>(resource)), std::istreambuf_iterator<char>());
    auto printed = runQx({"skill"});
    EXPECT_EQ(printed.exitCode, 0);
    EXPECT_EQ(printed.out, skill);

    ScratchFolder folder;
    // "Claude" is accepted in any case, and the two slashes at the end of the folder do not show
    // up in the target path.
    auto installed
        = runQx({"skill", "--install", "Claude"}, withEnv({{"CLAUDE_CONFIG_DIR", folder.path() + "/cfg//"}}));
    const std::string target = folder.path() + "/cfg/skills/quillet/SKILL.md";
    EXPECT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_EQ(installed.out, target + "\n");
    EXPECT_EQ(installed.err, "qx: Installed: Claude Code uses it from its next conversation\n");
    std::ifstream file(target);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string note = "If `qx` is not recognized (the PATH of this terminal was not updated yet), run the same "
                             "command again by its full path, as a separate command and not chained after the failed "
                             "one with `||`: `\""
        + qxPath() + "\"`.\n\n";
    std::string expected = skill;
    // The note goes in front of the first second-level heading: find gives the newline before it,
    // and + 1 steps to the start of that line.
    expected.insert(expected.find("\n## ") + 1, note);
    EXPECT_EQ(written, expected);
    // SKILL.md must be the only entry in the folder, so no temporary file may be left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path() + "/cfg/skills/quillet"), {}), 1);

    auto relative = runQx({"skill", "--install", "claude"}, withEnv({{"CLAUDE_CONFIG_DIR", "cfg"}}));
    EXPECT_EQ(relative.exitCode, 7);
    EXPECT_EQ(relative.err,
        "qx: CLAUDE_CONFIG_DIR must be a full path (starting with /), it is: cfg; the Skill was not "
        "installed\n");
    EXPECT_EQ(runQx({"skill", "--install", "other"}).exitCode, 2);
    // A file in the place of the skills folder makes it impossible to create quillet below it.
    folder.write("blocked/skills", "a file where the folder should be");
    auto blocked = runQx({"skill", "--install", "claude"}, withEnv({{"CLAUDE_CONFIG_DIR", folder.file("blocked")}}));
    EXPECT_EQ(blocked.exitCode, 7);
    // Only the start is compared: "qx: Could not write " has 20 characters, and two more are the
    // start of the path.
    EXPECT_EQ(blocked.err.substr(0, 22), "qx: Could not write " + folder.file("blocked").substr(0, 2));
}

TEST(QxFind, AReaderThatGoesAwayEndsTheListQuietly)
{
    HostWorld world;
    // At about 43 bytes a line the list comes to some 850 KB, far more than a pipe holds by
    // default on Linux. qx is therefore still writing when head has printed its line and gone.
    std::string many = R"({"result": {"items": [)";
    for (int i = 0; i < 20000; ++i)
        many += (i ? "," : "") + std::string(R"({"path": "/data/a-long-enough-folder-name/file-)") + std::to_string(i)
            + R"("})";
    many += "]}}";
    StandinHost host(world, tools(R"("search_files": [)" + many + "]"));
    const std::string err = world.folder().file("err"), rc = world.folder().file("rc");
    // bash is needed for PIPESTATUS, whose first element is the exit code of qx and not that of
    // head; it must be read right after the pipeline. qx's path, the error file and the code file
    // arrive as $0, $1 and $2.
    auto r = runProgram("/bin/bash",
        {"-c", "\"$0\" x -n 0 2>\"$1\" | head -n 1; echo ${PIPESTATUS[0]} > \"$2\"", qxPath(), err, rc},
        world.options());
    EXPECT_EQ(r.out, "/data/a-long-enough-folder-name/file-0\n");
    std::ifstream errFile(err), rcFile(rc);
    const std::string errText((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    // Stays -1 when the file cannot be opened, so a run that wrote no code fails the check for 0.
    int code = -1;
    rcFile >> code;
    EXPECT_EQ(errText, "");
    EXPECT_EQ(code, 0);
}
