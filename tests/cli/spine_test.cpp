/*
 * Checks the command line of qx from outside: each test starts the real program through runQx and
 * compares the exit code, standard output or standard error with expected text. Arguments and
 * environment go in, the latter through withEnv, and a QxResult comes back; the tests share no
 * other state and can run in any order. The runs ask for help or are expected to end in a usage
 * error, so no expected text depends on what an index holds. Runs that set no QX_LANG expect
 * English, so the base environment has to lead to it. A changed message or help text in qx needs
 * the same change in the literals here, spaces included.
 */
#include "tests/cli/qx_process.h"

#include <gtest/gtest.h>

using qx::test::QxOptions;
using qx::test::runQx;

namespace {

// Builds options that differ from the defaults in the environment alone, so the run keeps its
// pipes and the 30 second limit. A test that needs a terminal or an output file sets it on the
// returned object before calling runQx.
QxOptions withEnv(std::map<std::string, std::string> env)
{
    // The map came in by value, so it can be moved on instead of copied a second time.
    QxOptions options;
    options.env = std::move(env);
    return options;
}

} // namespace

// The overview and every command's help, in English, and in Chinese where
// the columns hold characters two columns wide.
TEST(QxHelp, CommandHelpIsByteForByte)
{
    // One help page: the arguments that ask for it, the value for QX_LANG and the whole expected
    // standard output.
    struct Case {
        std::vector<std::string> args;
        std::string language;
        std::string out;
    };
    // The raw strings use the delimiter help because the texts hold quotes and parentheses;
    // nothing but the closing mark with that word ends them. Text starts right after the opening
    // parenthesis and the last newline stands before the closing mark, so both ends are part of
    // the comparison. The description column is the widest option plus three spaces, counted in
    // screen columns: in the Chinese overview "--encoding <编码>" is 17 wide, so descriptions start
    // at 20 and "--json", 6 wide, gets 14 spaces. Counting characters would give it 12.
    const Case cases[] = {
        {{"help"}, "en", R"help(qx: search with Quillet from the command line: file names, the text in files, documents

Usage: qx <query> [options]                 find by name (that is qx find)
       qx <command> [arguments] [options]

Commands:
  find     Find files and folders by name (the default command)
  grep     Find by content: the text in files, Word, Excel, PowerPoint and PDF too
  recent   Files changed lately, newest first
  text     Print a file's text (docx, xlsx, pptx and pdf too)
  ls       List a folder (from the index: fast even for huge folders)
  open     Open the best match (as Enter does in the launcher)
  clip     The clipboard history, newest first
  plugin   Plugins: list, search the library, install, switch, remove
  status   Whether Quillet runs and its index is ready
  skill    The instructions for AI agents (SKILL.md)
  help     Help: qx help <command>

Common options:
  -n, --limit <N>        At most N results (default 100; 0: as many as allowed)
  -l, --long             Add the size and the modified time
      --json             Print one JSON array (one line)
  -0, --null             Separate the paths with NUL (for xargs -0)
      --in <FOLDER>      Only in this folder (repeatable; . is the current folder)
      --ext <EXT>        Only these extensions, comma-separated: --ext pdf,docx
      --files            Files only
      --folders          Folders only
      --sort <ORDER>     match (default, best first), newest, oldest, name, folder, type, largest, smallest
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help
      --version          The versions of qx and Quillet

Quote the query (bash turns * into file names first). When the first word is a command's name, write qx find <word> or qx -- <word>; after -- everything is the query, so the options go before it (qx -n 5 -- recent).
Results go to stdout, hints to stderr (starting with qx:).
Exit codes: 0 found, 1 nothing found, 2 wrong usage, 3 Quillet not running, 4 not allowed in Quillet's settings (the connection or the clipboard), 5 the index is not ready, 6 the path cannot be seen, 7 other errors, 130 Ctrl+C.
One command's usage: qx help <command>
)help"},
        {{"help"}, "zh", R"help(qx：在命令行里用 Quillet 搜索——文件名、文件里的文字、文档的内容

用法：qx <查询> [选项]          按名字找（就是 qx find）
      qx <命令> [参数] [选项]

命令：
  find     按名字找文件和文件夹（默认命令）
  grep     按内容找：文件里的文字，Word、Excel、PPT、PDF 也行
  recent   最近改过的文件，最新的在前
  text     读出文件里的文字（docx、xlsx、pptx、pdf 也行）
  ls       列出文件夹里的东西（从索引，大文件夹也快）
  open     打开最匹配的那个（和在启动器里按 Enter 一样）
  clip     剪贴板历史，最新的在前
  plugin   插件：列出、在插件库里找、安装、开关、卸载
  status   Quillet 在不在运行、索引好了没
  skill    给 AI 用的说明（SKILL.md）
  help     看帮助：qx help <命令>

常用选项：
  -n, --limit <数量>      最多几个（默认 100；0：能给多少给多少）
  -l, --long              加上大小和修改时间
      --json              输出一个 JSON 数组（一行）
  -0, --null              路径用 NUL 分隔（给 xargs -0）
      --in <文件夹>       只在这个文件夹里找（可写多次；. 是当前文件夹）
      --ext <扩展名>      只要这些扩展名，逗号分开：--ext pdf,docx
      --files             只要文件
      --folders           只要文件夹
      --sort <顺序>       match（默认，最相关的在前）、newest、oldest、name、folder、type、largest、smallest
      --wait <时间>       索引没准备好时最多等多久（默认 10s；0：不等）
      --no-start          Quillet 没在运行时不启动它
      --color <何时>      颜色：auto（默认，只在控制台上）、always、never
      --encoding <编码>   不是控制台时的编码：utf8、utf16、ansi、oem、console
  -h, --help              帮助
      --version           qx 和 Quillet 的版本

查询要加引号（bash 会先把 * 换成文件名）。第一个词正好是命令名时，写 qx find <词> 或 qx -- <词>；-- 之后的一切都是查询词，选项要写在 -- 前面（qx -n 5 -- recent）。
结果写到 stdout，提示写到 stderr（以 qx: 开头）。
退出码：0 有结果，1 没有结果，2 用法不对，3 Quillet 没在运行，4 设置里没开放（连接或剪贴板），5 索引还没好，6 路径看不到，7 其他错误，130 Ctrl+C。
每个命令的用法：qx help <命令>
)help"},
        {{"help", "find"}, "en", R"help(qx find: Find files and folders by name (the default command)

Usage: qx [find] <query> [options]

All words must match, in the name or in a parent folder's name; Chinese names match pinyin too (bg or baogao finds 报告).
"Quotes" keep a phrase together; !word excludes; *.pdf and ? are wildcards; ext:pdf,docx keeps those extensions; folder/name needs a parent folder named like "folder"; ~/Projects/ report searches in that folder.
Quote the query: bash turns * into the names in the current folder first. When the first word is a command's name (recent, ls...), write qx find recent or qx -- recent (after -- everything is the query: options go before it).

Options:
  -n, --limit <N>      At most N results (default 100; 0: as many as allowed)
      --files          Files only
      --folders        Folders only
      --ext <EXT>      Only these extensions, comma-separated: --ext pdf,docx
      --in <FOLDER>    Only in this folder (repeatable; . is the current folder)
      --sort <ORDER>   match (default, best first), newest, oldest, name, folder, type, largest, smallest
  -l, --long           Add the size and the modified time
      --json           Print one JSON array (one line)
  -0, --null           Separate the paths with NUL (for xargs -0)

Options of every command:
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx "weekly report"
  qx find "report" --ext pdf,docx -n 20
  qx find "*.psd" --in . --sort newest -l
)help"},
        {{"help", "grep"}, "en", R"help(qx grep: Find by content: the text in files, Word, Excel, PowerPoint and PDF too

Usage: qx grep <text> [options]

All words must occur in the file; "quotes" keep a phrase together, a line of code is found as it is.
"now|soon" is either of them; a word that starts with regex: is a regular expression (within a line, any case).
ext:py;js or *.md among the words is no text to find: only files of those types or names are read.
One result a line: path:line:the line; documents give the page p3, slide s2 or sheet row [Sheet]r12.
Slower than finding by name: it stops at --timeout with what it found.

Options:
  -n, --limit <N>        At most N results (default 100; 0: as many as allowed)
      --in <FOLDER>      Only in this folder (repeatable; . is the current folder)
      --timeout <TIME>   Search at most this long (default 5s, at most 30s)
      --json             Print one JSON array (one line)
  -0, --null             Separate the paths with NUL (for xargs -0)

Options of every command:
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx grep "quarterly revenue" -n 20
  qx grep "TODO ext:py;js" --in . --timeout 10s
  qx grep "regex:invoice-[0-9]{4}"
)help"},
        {{"help", "grep"}, "zh", R"help(qx grep：按内容找：文件里的文字，Word、Excel、PPT、PDF 也行

用法：qx grep <文字> [选项]

几个词都要出现在文件里；"引号" 里是整个短语，一行代码照原样找。
"马上|立即" 是有一个就行；regex: 开头的词是正则表达式（在一行之内匹配，不分大小写）。
词里的 ext:py;js 或 *.md 不是要找的字：只读这些类型或名字的文件。
每个结果一行：路径:行号:那一行；文档写页 p3、幻灯片 s2、表格 [表名]r12。
比按名字找慢：到 --timeout 就停，给出已经找到的。

选项：
  -n, --limit <数量>     最多几个（默认 100；0：能给多少给多少）
      --in <文件夹>      只在这个文件夹里找（可写多次；. 是当前文件夹）
      --timeout <时间>   最多搜这么久（默认 5s，最多 30s）
      --json             输出一个 JSON 数组（一行）
  -0, --null             路径用 NUL 分隔（给 xargs -0）

通用选项：
      --wait <时间>       索引没准备好时最多等多久（默认 10s；0：不等）
      --no-start          Quillet 没在运行时不启动它
      --color <何时>      颜色：auto（默认，只在控制台上）、always、never
      --encoding <编码>   不是控制台时的编码：utf8、utf16、ansi、oem、console
  -h, --help              帮助

例子：
  qx grep "第三季度 销售额" -n 20
  qx grep "TODO ext:py;js" --in . --timeout 10s
  qx grep "regex:合同编号[A-Z][0-9]+"
)help"},
        {{"help", "recent"}, "en", R"help(qx recent: Files changed lately, newest first

Usage: qx recent [options]

No query: --days keeps to the last days, --in to a folder, --ext to types; --folders lists folders.

Options:
  -n, --limit <N>     At most N results (default 100; 0: as many as allowed)
      --days <N>      Only what changed in the last N days
      --ext <EXT>     Only these extensions, comma-separated: --ext pdf,docx
      --in <FOLDER>   Only in this folder (repeatable; . is the current folder)
      --files         Files only
      --folders       Folders only
  -l, --long          Add the size and the modified time
      --json          Print one JSON array (one line)
  -0, --null          Separate the paths with NUL (for xargs -0)

Options of every command:
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx recent --days 3
  qx recent --in . --ext docx,xlsx -l
)help"},
        {{"help", "text"}, "en", R"help(qx text: Print a file's text (docx, xlsx, pptx and pdf too)

Usage: qx text <file> [options]

A document's text comes with lines such as [page 3]. At most 20000 characters unless --max says otherwise; when there is more, qx says where to go on from (--from).

Options:
      --from <OFFSET>   Go on from this offset (the one qx said last time)
      --max <N>         At most N characters (default 20000; 0: all)
      --json            Print one JSON array (one line)

Options of every command:
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx text ~/Docs/plan.docx
  qx text report.pdf --from 20000 --max 0
)help"},
        {{"help", "ls"}, "en", R"help(qx ls: List a folder (from the index: fast even for huge folders)

Usage: qx ls [folder] [options]

The current folder unless one is given. Folders first, then files, by name.

Options:
  -n, --limit <N>   At most N results (default 100; 0: as many as allowed)
      --files       Files only
      --folders     Folders only
  -l, --long        Add the size and the modified time
      --json        Print one JSON array (one line)
  -0, --null        Separate the paths with NUL (for xargs -0)

Options of every command:
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx ls
  qx ls ~/Projects --files -l
)help"},
        {{"help", "open"}, "en", R"help(qx open: Open the best match (as Enter does in the launcher)

Usage: qx open <query or path> [options]

An existing path is opened as it is; anything else is searched for by name and the first match opened. The path opened is printed. --reveal selects it in its folder instead. Opened with your own rights, as a double-click.

Options:
      --reveal         Show it in its folder instead of opening it
      --files          Files only
      --folders        Folders only
      --ext <EXT>      Only these extensions, comma-separated: --ext pdf,docx
      --in <FOLDER>    Only in this folder (repeatable; . is the current folder)
      --sort <ORDER>   match (default, best first), newest, oldest, name, folder, type, largest, smallest

Options of every command:
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx open "weekly report" --ext docx --sort newest
  qx open . --reveal
)help"},
        {{"help", "clip"}, "en", R"help(qx clip: The clipboard history, newest first

Usage: qx clip [query] [options]

Needs two switches turned on in Quillet: "Keep a clipboard history" in Settings > Clipboard and "Allow AI to read the clipboard history" in Settings > AI assistants. One entry a line, line breaks written as \n; -0 gives the whole texts.

Options:
  -n, --limit <N>     At most N results (default 100; 0: as many as allowed)
      --kind <KIND>   Only this kind: text, link, path, files, image
      --json          Print one JSON array (one line)
  -0, --null          Separate the paths with NUL (for xargs -0)

Options of every command:
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx clip -n 5
  qx clip "http" --kind link
)help"},
        {{"help", "plugin"}, "en", R"help(qx plugin: Plugins: list, search the library, install, switch, remove

Usage: qx plugin <list | search [words] | install <package, folder or id> | enable <id> | disable <id> | remove <id>> [options]

list shows what is installed; search looks in the plugin library (everything, without words); install takes a package (.qxplugin, .zip), a plugin's folder, or an id of the library; enable and disable are its switch; remove uninstalls it.
A package or folder of your own is installed at once: a new plugin stays off, one put over a version that is on is on. What needs your yes, Quillet asks in its own window, and qx does not wait: a plugin turned on for the first time (the permissions it asks for), a package of the library nobody reviewed, a removal. A download from the library shows in that window too.
Exit codes: 0 done; 1 Quillet is asking you: see qx plugin list once you answered (search: nothing found); 6 no such plugin or file; 7 it could not be done.

Options:
      --json   Print one JSON array (one line)

Options of every command:
      --wait <TIME>      How long to wait for the index to be ready (default 10s; 0: not at all)
      --no-start         Do not start Quillet when it is not running
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx plugin list
  qx plugin search translate
  qx plugin install quillet.translate
  qx plugin install ./dist/me.hello-1.0.0.qxplugin
  qx plugin enable me.hello
)help"},
        {{"help", "status"}, "en", R"help(qx status: Whether Quillet runs and its index is ready

Usage: qx status [options]

Never starts Quillet and never waits for the index (so no --wait or --no-start); it waits a few seconds only for a Quillet that has just started and has no pipe yet. Exit code: 0 ready, 5 the index is not ready yet, 3 not running, 4 the connection is off.

Options:
      --json   Print one JSON array (one line)

Options of every command:
      --color <WHEN>     Colours: auto (default, on a console only), always, never
      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console
  -h, --help             Help

Examples:
  qx status
  qx status --json
)help"},
        {{"help", "skill"}, "en", R"help(qx skill: The instructions for AI agents (SKILL.md)

Usage: qx skill [options]

Prints SKILL.md. --install claude installs it for Claude Code: ~/.claude/skills/quillet/SKILL.md (under CLAUDE_CONFIG_DIR when that is set).

Options:
      --install <CLIENT>   Install it for a client: claude (Claude Code)

Examples:
  qx skill
  qx skill --install claude
)help"},
        {{"help", "help"}, "en", R"help(qx help: Help: qx help <command>

Usage: qx help [command]

Examples:
  qx help grep
)help"},
    };
    // The checks are EXPECT, not ASSERT, so one page that differs does not hide the others and a
    // single run shows every page that needs a new text.
    for (const Case& c : cases) {
        auto r = runQx(c.args, withEnv({{"QX_LANG", c.language}}));
        // The label tells the cases apart in a failure: {"help", "grep"} in Chinese becomes "zh:
        // qx help grep", and the overview, which has one argument, "zh: qx help". The size test
        // keeps args[1] from being read when it does not exist.
        const std::string what = c.language + ": qx " + (c.args.size() > 1 ? "help " + c.args[1] : "help");
        EXPECT_EQ(r.exitCode, 0) << what;
        EXPECT_EQ(r.err, "") << what;
        // A plain string comparison, so a trailing space, a missing final newline or a changed
        // column width fails as much as a changed word.
        EXPECT_EQ(r.out, c.out) << what;
    }
}

// Compares runs with one another, so a new wording needs no change in the equality checks; the
// literal checks at the end then look at a few properties of the overview itself.
TEST(QxHelp, EveryWayToAskGivesTheSameText)
{
    // The reference for the three spellings below. No language is set, so they are compared in
    // whatever the base environment selects, and the literal checks further down need that to be
    // English.
    const std::string overview = runQx({"help"}).out;
    EXPECT_EQ(runQx({"--help"}).out, overview);
    EXPECT_EQ(runQx({"-h"}).out, overview);
    // The Windows spelling has to count as a request for help and not as a path or a query,
    // although it starts with a slash.
    EXPECT_EQ(runQx({"/?"}).out, overview);
    EXPECT_EQ(runQx({"find", "--help"}).out, runQx({"help", "find"}).out);
    // The short question mark form works after a command name too, and gives that command's page,
    // not the overview.
    EXPECT_EQ(runQx({"find", "-?"}).out, runQx({"help", "find"}).out);
    // Covers two rules at once: command names match in any case, and words after the command name
    // (x and y here) are ignored instead of being refused.
    EXPECT_EQ(runQx({"help", "GREP", "x", "y"}).out, runQx({"grep", "--help"}).out);
    // Equality would also hold between outputs that are equally wrong. This ties the reference to
    // the real last line, and being an ASSERT it ends the test here when the text is not the
    // overview.
    ASSERT_TRUE(overview.ends_with("qx help <command>\n"));
    // Exactly one newline ends the text, so the shell prompt follows without a blank line.
    EXPECT_FALSE(overview.ends_with("\n\n"));
    // Command names are padded like the options: the longest have six letters, so plugin gets
    // three spaces and ls would get seven. The leading newline in the pattern ties the entry to
    // the start of a line.
    EXPECT_NE(overview.find("\n  plugin   Plugins: list"), std::string::npos);
    // Both usage lines in one pattern, because the second is indented by seven spaces, the width
    // of "Usage: ", to put its qx under the first.
    EXPECT_NE(overview.find("Usage: qx <query> [options]                 find by name (that is qx find)\n"
                            "       qx <command> [arguments] [options]\n"),
        std::string::npos);
    // These two names must stay out of the overview, so a text that lists them fails here even if
    // the byte for byte literals were updated along with it.
    EXPECT_EQ(overview.find("--pipe"), std::string::npos);
    EXPECT_EQ(overview.find("--instance"), std::string::npos);
}

// Examples are typed into a Linux shell, which takes a backslash as an escape.
TEST(QxHelp, NoExampleHoldsABackslash)
{
    // The command names are read from the overview instead of being listed here, so a command
    // added there is checked without touching this test.
    const std::string overview = runQx({"help"}).out;
    const std::size_t list = overview.find("\nCommands:\n");
    // Has to stop the test: with npos, adding 11 below would wrap round to 10 and the loop would
    // start reading in the middle of the first line.
    ASSERT_NE(list, std::string::npos);
    std::vector<std::string> commands;
    // Starts 11 characters on, the length of the heading with its two newlines, which is the first
    // command's line. Entries are indented by two spaces; the blank line after the list is not,
    // and ends the loop.
    for (std::size_t at = list + 11; overview.compare(at, 2, "  ") == 0;) {
        const std::size_t end = overview.find('\n', at);
        // Cuts the name out between the indent and the next space. For "  find     Find files" the
        // name starts at at + 2 and the space is at at + 6, so the length is 6 - 2 = 4.
        commands.push_back(overview.substr(at + 2, overview.find(' ', at + 2) - at - 2));
        // Moves to the line after this entry; the loop condition then decides whether it is still
        // part of the list.
        at = end + 1;
    }
    // Guards against a loop that found too little and so checked too little. The list has 11
    // names, from find to help; a lower bound leaves room for more.
    EXPECT_GE(commands.size(), 11u);
    for (const char* language : {"en", "zh"}) {
        for (const std::string& command : commands) {
            // Both languages are run because the examples are partly translated, so an English
            // page without a backslash says nothing about the Chinese one.
            const std::string help = runQx({"help", command}, withEnv({{"QX_LANG", language}})).out;
            // The heading is translated too, and the Chinese one ends in a full-width colon. The
            // newlines on both sides make it match as a line of its own, not as a word within the
            // text.
            const std::size_t examples = help.find(std::string(language) == "en" ? "\nExamples:\n" : "\n例子：\n");
            // Each command must have examples. Without this stop, the search below would start at
            // npos, find nothing and pass without having looked at any text.
            ASSERT_NE(examples, std::string::npos) << command << " " << language;
            // Searches from the heading to the end, which works because the examples come last.
            // The text before it may hold a backslash: the page of clip says that line breaks are
            // written as \n.
            EXPECT_EQ(help.find('\\', examples), std::string::npos) << command << " " << language << help;
        }
    }
}

// Checks that a page shows the sections and options that fit its command, on the commands that
// differ from the rest: status, skill and help.
TEST(QxHelp, SectionsFollowTheCommand)
{
    std::string status = runQx({"help", "status"}).out;
    auto every = status.find("Options of every command:\n");
    ASSERT_NE(every, std::string::npos);
    // Takes the block from its heading up to the blank line before the examples, so an extra
    // option fails as well as a missing one. --wait and --no-start must be absent, since status
    // neither waits for the index nor starts Quillet; ErrorsHaveTheirTextsAndExitCodes checks that
    // it refuses --wait.
    EXPECT_EQ(status.substr(every, status.find("\n\nExamples") - every),
        "Options of every command:\n"
        "      --color <WHEN>     Colours: auto (default, on a console only), always, never\n"
        "      --encoding <ENC>   Encoding when not on a console: utf8, utf16, ansi, oem, console\n"
        "  -h, --help             Help");
    // skill has an option of its own but not the common block, so the section has to go as a
    // whole, heading included.
    EXPECT_EQ(runQx({"help", "skill"}).out.find("Options of every command"), std::string::npos);
    // With no options at all, both option headings disappear and a single blank line stands
    // between usage and examples.
    EXPECT_EQ(runQx({"help", "help"}).out,
        "qx help: Help: qx help <command>\n\nUsage: qx help [command]\n\n"
        "Examples:\n  qx help grep\n");

    // Alignment goes by screen columns here: "用法：" is six wide, so the second line starts with six
    // spaces. The first usage is 16 wide and gets ten spaces, the second 23 and gets three, so
    // both descriptions start at 26.
    auto zh = runQx({"help"}, withEnv({{"QX_LANG", "zh"}}));
    EXPECT_NE(zh.out.find("用法：qx <查询> [选项]          按名字找（就是 qx find）\n"
                          "      qx <命令> [参数] [选项]\n"),
        std::string::npos);
    EXPECT_NE(zh.out.find("\n  -n, --limit <数量>      最多几个"), std::string::npos);
    // The title joins name and summary with a full-width colon and no space, where the English
    // page has a colon and a space.
    EXPECT_NE(
        runQx({"help", "text"}, withEnv({{"QX_LANG", "zh"}})).out.find("qx text：读出文件里的文字"), std::string::npos);
}

// Pins the messages for wrong usage, which scripts and people both see: exit code 2 with one line
// on standard error, starting with qx:.
TEST(QxUsage, ErrorsHaveTheirTextsAndExitCodes)
{
    // env is added to the base environment for that run alone, so a language or encoding set for
    // one case does not reach the next.
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        int exitCode;
        std::string err;
    };
    // Besides the wording, the cases fix which rule wins. An unknown option beats --help. In -l0
    // the letters are read as -l and -0, which exclude each other. A bad QX_ENCODING is an error
    // by itself but is not looked at when --encoding is given, hence the one case with exit code
    // 0. Values are taken after a space or an equals sign. Chinese asked for by QX_LANG still
    // gives way to English when LANG=C and the ansi encoding could not hold the characters.
    const Case cases[] = {
        {{}, {}, 2, "qx: Nothing to look for; see qx help\n"},
        {{"help", "nosuch"}, {}, 2, "qx: There is no command nosuch; qx help lists them\n"},
        {{"--help", "--bogus"}, {}, 2, "qx: There is no option --bogus\n"},
        {{"--json", "-0", "x"}, {}, 2, "qx: Use --json or -0, not both\n"},
        {{"-l0", "x"}, {}, 2, "qx: Use -l or -0, not both (-0 prints the paths alone, with no size and time)\n"},
        {{"x"}, {{"QX_ENCODING", "latin"}}, 2,
            "qx: QX_ENCODING must be utf8, utf16, ansi, oem or console, not \"latin\"\n"},
        {{"--encoding", "utf8", "--help"}, {{"QX_ENCODING", "latin"}}, 0, ""},
        {{"--encoding=latin1", "x"}, {}, 2,
            "qx: --encoding must be utf8, utf16, ansi, oem or console, not \"latin1\"\n"},
        {{"x", "--encoding"}, {}, 2, "qx: --encoding needs a value\n"},
        {{"--color=sometimes", "x"}, {}, 2, "qx: --color must be one of auto, always, never, not \"sometimes\"\n"},
        {{"--wait", "24h", "x"}, {}, 2, "qx: --wait needs a time such as 10s, 500ms or 2m, not \"24h\"\n"},
        {{"status", "--wait", "5s"}, {}, 2,
            "qx: qx status does not take --wait (qx help status lists what it takes)\n"},
        {{"--bogus"}, {{"QX_LANG", "zh"}}, 2, "qx: 没有 --bogus 这个选项\n"},
        {{"--bogus"}, {{"QX_LANG", ""}, {"QX_SETTINGS", "/dev/null"}, {"LANG", "zh_CN.UTF-8"}}, 2,
            "qx: 没有 --bogus 这个选项\n"},
        {{"--bogus"}, {{"QX_LANG", "zh"}, {"LANG", "C"}, {"QX_ENCODING", "ansi"}}, 2,
            "qx: There is no option --bogus\n"},
    };
    for (const Case& c : cases) {
        auto r = runQx(c.args, withEnv(c.env));
        // The first case has no arguments, so reading args[0] without this test would go past the
        // end of the vector.
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.exitCode, c.exitCode) << label;
        EXPECT_EQ(r.err, c.err) << label;
        // The case that succeeds prints its help page to standard output, which
        // CommandHelpIsByteForByte compares in full, so standard output is checked here for
        // failing runs.
        if (c.exitCode != 0) {
            EXPECT_EQ(r.out, "") << label;
        }
    }
}

// The language can come from Quillet's own settings file, and QX_LANG goes before that file.
TEST(QxUsage, HostSettingsChooseTheLanguage)
{
    // Has to live until the last run, since its destructor removes the file that QX_SETTINGS
    // points to.
    qx::test::ScratchFolder folder;
    // Written with a byte order mark, Windows line ends and a quoted value, so the reader has to
    // cope with all three. The bracket ends the last hex escape; a letter from A to F directly
    // after it would be taken as part of the number.
    folder.write("Quillet.ini", "\xEF\xBB\xBF[Appearance]\r\nLanguage = \"zh-CN\"\r\n");
    auto r = runQx({"--bogus"}, withEnv({{"QX_LANG", ""}, {"QX_SETTINGS", folder.file("Quillet.ini")}}));
    EXPECT_EQ(r.err, "qx: 没有 --bogus 这个选项\n");
    // The same file still says zh-CN, so an English message shows that the variable won. The
    // capitals show that its value is matched in any case.
    r = runQx({"--bogus"}, withEnv({{"QX_LANG", "EN"}, {"QX_SETTINGS", folder.file("Quillet.ini")}}));
    EXPECT_EQ(r.err, "qx: There is no option --bogus\n");
}

// Uses the page of find because it is English text with exactly two characters outside ASCII, 报告,
// on a single line, which makes sizes and losses easy to count.
TEST(QxOutput, RedirectedOutputIsEncodedAndLostCharactersAreCounted)
{
    const std::string utf8 = runQx({"help", "find"}).out;
    EXPECT_NE(utf8.find("finds 报告)"), std::string::npos);

    // The spelling differs from the utf16 in the help: capitals and a hyphen are accepted.
    auto utf16 = runQx({"help", "find", "--encoding", "UTF-16"});
    ASSERT_GE(utf16.out.size(), 4u);
    // Little-endian and without a byte order mark, as the text begins at the first byte. The
    // length is given because the literal holds NUL bytes, and a string built from the pointer
    // alone would end after q.
    EXPECT_EQ(utf16.out.substr(0, 4), std::string("q\0x\0", 4));
    // The two characters take 6 bytes in UTF-8 but 2 units here, so the units are the UTF-8 size
    // minus 4. The sum also fails if line ends were turned into two characters in one of the
    // encodings.
    EXPECT_EQ(utf16.out.size(), 2 * (utf8.size() - 4)); // 报告: three bytes each in UTF-8, one unit in UTF-16

    // LANG=C makes ansi plain ASCII. Lost characters are a hint on standard error and not a
    // failure, so the exit code stays 0.
    auto ascii = runQx({"help", "find", "--encoding", "ansi"}, withEnv({{"LANG", "C"}}));
    EXPECT_EQ(ascii.exitCode, 0);
    // The literal is split in two because a pair of question marks followed by a closing
    // parenthesis is a trigraph, which some language modes turn into a square bracket.
    EXPECT_NE(ascii.out.find("finds ?"
                             "?)"),
        std::string::npos);
    // The count is of lines, not characters: two characters were lost, both on the same line, so
    // it says 1.
    EXPECT_EQ(ascii.err,
        "qx: 1 line(s) had characters code page 20127 cannot hold, written as ?; "
        "--encoding utf8 keeps them\n");

    // Chinese is asked for, but the encoding could not hold it, so the page comes out in English.
    // The two characters in the English text are still lost, which is why the hint about one line
    // appears again; its first seven characters are enough to show that.
    auto zh = runQx({"help", "find", "--encoding=console"}, withEnv({{"LANG", "C"}, {"QX_LANG", "zh"}}));
    EXPECT_NE(zh.out.find("Find files and folders by name"), std::string::npos);
    EXPECT_EQ(zh.err.substr(0, 7), "qx: 1 l");
}

// Output that could not be written must not look like success: the run ends with 7, the code for
// other errors, and says so in the language chosen for the run.
TEST(QxOutput, AFailedWriteIsReportedOnceInTheRunsLanguage)
{
    const std::pair<std::string, std::string> cases[] = {
        {"en", "qx: Writing the output failed, so it may be incomplete: There is not enough space on the disk\n"},
        {"zh", "qx: 写出结果时出错，输出可能不完整：磁盘空间不足\n"},
    };
    for (const auto& [language, message] : cases) {
        QxOptions options = withEnv({{"QX_LANG", language}});
        // On Linux, writes to this device fail as on a full disk, so the error path runs without
        // filling one.
        options.outFile = "/dev/full";
        auto r = runQx({"help"}, options);
        EXPECT_EQ(r.exitCode, 7) << language;
        // The whole of standard error is compared, so a second report, for instance one more at
        // the final flush, would fail here.
        EXPECT_EQ(r.err, message);
    }
}

TEST(QxColours, FollowTheTerminalColorAndNoColor)
{
    // A parse error leaves --color unread, so the error here is the help command's own.
    const std::string red = "\x1b[1;31mqx:\x1b[0m There is no command x; qx help lists them\n";
    // The same message without the escape sequences. In the coloured form they enclose the prefix
    // alone and are reset before the text.
    const std::string plain = "qx: There is no command x; qx help lists them\n";
    // terminal says whether standard error is a terminal in that run; standard output stays a pipe
    // throughout, so the colour has to follow the stream the message goes to.
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        bool terminal;
        std::string err;
    };
    // On a terminal the message is coloured unless TERM is dumb, NO_COLOR is 1 or --color says
    // never. On a pipe it is plain unless --color says always, which works even though that case
    // sets no TERM. The expected texts end in a bare newline for terminals too, so the captured
    // text must not contain a carriage return.
    const Case cases[] = {
        {{"help", "x"}, {{"TERM", "xterm"}}, true, red},
        {{"help", "x"}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, true, plain},
        {{"help", "x"}, {{"TERM", "xterm"}, {"NO_COLOR", ""}}, true, red},
        {{"help", "x"}, {{"TERM", "dumb"}}, true, plain},
        {{"help", "x", "--color", "never"}, {{"TERM", "xterm"}}, true, plain},
        {{"help", "x", "--color", "always"}, {}, false, red},
        {{"help", "x"}, {}, false, plain},
    };
    for (const Case& c : cases) {
        QxOptions options = withEnv(c.env);
        options.errTerminal = c.terminal;
        auto r = runQx(c.args, options);
        // Colour changes the look of the message and never the outcome: every case is the same
        // unknown command.
        EXPECT_EQ(r.exitCode, 2);
        // Names the case by argument count, one environment value and the terminal flag. The map
        // is sorted by name, so where both variables are set the value shown is that of NO_COLOR,
        // not TERM. The empty test is needed because the first element of an empty map must not be
        // read.
        EXPECT_EQ(r.err, c.err) << c.args.size() << " " << (c.env.empty() ? "" : c.env.begin()->second) << " terminal "
                                << c.terminal;
    }
}
