/*
 * Holds the tables of options and commands that the argument parser and the help texts rest on,
 * and the lookups into them. An option is described once in optionTable; the lists after it name,
 * by OptionId, which options a command takes, and a row of commandTable ties such a list to its
 * texts, its function and its global options. The tables are constexpr and last as long as the
 * program, so the spans, references and pointers handed out stay valid. A new option needs its row
 * in optionTable and an entry in the list of each command that takes it.
 */
#include "cli/command_table.h"

#include "cli/commands.h"

namespace qx::cli {

namespace {

using enum OptionId;

// The rows must stand in the order of the OptionId values, because optionSpec uses the id as an
// index; a row out of place would silently give an option the description of another. After the
// long name come the short letter (0 for none), then whether the option takes a value, may be
// repeated and is hidden. So "ext" with true, true, false takes a value, collects several and is
// visible, and "pipe" with true, false, true takes one and is kept out of suggestions. Note that
// '0', the letter of --null, is a character and not the 0 for none.
constexpr OptionSpec optionTable[] = {
    {OptionId::Limit, "limit", 'n', true, false, false, {"数量", "N"},
        {"最多几个（默认 100；0：能给多少给多少）", "At most N results (default 100; 0: as many as allowed)"}},
    {OptionId::Files, "files", 0, false, false, false, {"", ""}, {"只要文件", "Files only"}},
    {OptionId::Folders, "folders", 0, false, false, false, {"", ""}, {"只要文件夹", "Folders only"}},
    {OptionId::Ext, "ext", 0, true, true, false, {"扩展名", "EXT"},
        {"只要这些扩展名，逗号分开：--ext pdf,docx", "Only these extensions, comma-separated: --ext pdf,docx"}},
    {OptionId::In, "in", 0, true, true, false, {"文件夹", "FOLDER"},
        {"只在这个文件夹里找（可写多次；. 是当前文件夹）",
            "Only in this folder (repeatable; . is the current folder)"}},
    {OptionId::Sort, "sort", 0, true, false, false, {"顺序", "ORDER"},
        {"match（默认，最相关的在前）、newest、oldest、name、folder、type、largest、smallest",
            "match (default, best first), newest, oldest, name, folder, type, largest, smallest"}},
    {OptionId::Long, "long", 'l', false, false, false, {"", ""},
        {"加上大小和修改时间", "Add the size and the modified time"}},
    {OptionId::Json, "json", 0, false, false, false, {"", ""},
        {"输出一个 JSON 数组（一行）", "Print one JSON array (one line)"}},
    {OptionId::Null, "null", '0', false, false, false, {"", ""},
        {"路径用 NUL 分隔（给 xargs -0）", "Separate the paths with NUL (for xargs -0)"}},
    {OptionId::Days, "days", 0, true, false, false, {"天数", "N"},
        {"只要最近几天改过的", "Only what changed in the last N days"}},
    {OptionId::From, "from", 0, true, false, false, {"位置", "OFFSET"},
        {"从这个位置接着读（上次提示的那个数）", "Go on from this offset (the one qx said last time)"}},
    {OptionId::Max, "max", 0, true, false, false, {"字数", "N"},
        {"最多读这么多字（默认 20000；0：全部）", "At most N characters (default 20000; 0: all)"}},
    {OptionId::Timeout, "timeout", 0, true, false, false, {"时间", "TIME"},
        {"最多搜这么久（默认 5s，最多 30s）", "Search at most this long (default 5s, at most 30s)"}},
    {OptionId::Reveal, "reveal", 0, false, false, false, {"", ""},
        {"在文件夹里显示它，不打开", "Show it in its folder instead of opening it"}},
    {OptionId::Kind, "kind", 0, true, false, false, {"种类", "KIND"},
        {"只要这一种：text、link、path、files、image", "Only this kind: text, link, path, files, image"}},
    {OptionId::Install, "install", 0, true, false, false, {"客户端", "CLIENT"},
        {"装进 AI 客户端：claude（Claude Code）", "Install it for a client: claude (Claude Code)"}},
    {OptionId::Color, "color", 0, true, false, false, {"何时", "WHEN"},
        {"颜色：auto（默认，只在控制台上）、always、never",
            "Colours: auto (default, on a console only), always, never"}},
    {OptionId::Encoding, "encoding", 0, true, false, false, {"编码", "ENC"},
        {"不是控制台时的编码：utf8、utf16、ansi、oem、console",
            "Encoding when not on a console: utf8, utf16, ansi, oem, console"}},
    {OptionId::Wait, "wait", 0, true, false, false, {"时间", "TIME"},
        {"索引没准备好时最多等多久（默认 10s；0：不等）",
            "How long to wait for the index to be ready (default 10s; 0: not at all)"}},
    {OptionId::NoStart, "no-start", 0, false, false, false, {"", ""},
        {"Quillet 没在运行时不启动它", "Do not start Quillet when it is not running"}},
    {OptionId::Help, "help", 'h', false, false, false, {"", ""}, {"帮助", "Help"}},
    {OptionId::Version, "version", 0, false, false, false, {"", ""},
        {"qx 和 Quillet 的版本", "The versions of qx and Quillet"}},
    {OptionId::Pipe, "pipe", 0, true, false, true, {"", ""}, {"", ""}},
    {OptionId::Instance, "instance", 0, true, false, true, {"", ""}, {"", ""}},
};

// Options accepted on top of a command's own list. The parser looks in both lists, so an id here
// need not be repeated in the lists below. Pipe and Instance are hidden but are parsed like the
// others.
constexpr OptionId allGlobals[] = {Color, Encoding, Wait, NoStart, Help, Version, Pipe, Instance};
// The same without Wait and NoStart, since status neither waits for the index nor starts Quillet.
// With this list as its globals the parser answers "qx status --wait 5s" with the message that
// status does not take --wait, rather than ignoring it.
constexpr OptionId statusGlobals[] = {Color, Encoding, Help, Version, Pipe, Instance};

// In these lists the order makes no difference to parsing, which just looks for the id. What a
// list leaves out is refused by parseArguments before the command runs, so a command that starts
// to read a further option must have it added here.
constexpr OptionId findOptions[] = {Limit, Files, Folders, Ext, In, Sort, Long, Json, Null};
constexpr OptionId grepOptions[] = {Limit, In, Timeout, Json, Null};
// Days stands here where find has Sort: the result is always newest first, so --sort is refused.
constexpr OptionId recentOptions[] = {Limit, Days, Ext, In, Files, Folders, Long, Json, Null};
// From and Max count characters of one file's text, which is why Limit, a number of results, is
// not taken.
constexpr OptionId textOptions[] = {From, Max, Json};
// Without In, because the folder to list is given as a plain word, and without Ext and Sort,
// because the order is fixed: folders first, then files, by name.
constexpr OptionId lsOptions[] = {Limit, Files, Folders, Long, Json, Null};
// The filters and Sort help decide which match comes first, and that one alone is opened. Options
// that shape a list of results, such as Limit, Long and Json, therefore have no place here.
constexpr OptionId openOptions[] = {Reveal, Files, Folders, Ext, In, Sort};
// These are the four options cmdClip reads. Kind is checked there against its own list of words,
// not by the parser.
constexpr OptionId clipOptions[] = {Limit, Kind, Json, Null};
// Actions such as install or enable are plain words after the command, not options, so Json is the
// one option besides the globals.
constexpr OptionId pluginOptions[] = {Json};
constexpr OptionId statusOptions[] = {Json};
// Install takes the name of a client as its value, so "--install" at the end of the line is a
// usage error and not a default choice.
constexpr OptionId skillOptions[] = {Install};

// Summary, usage, details and examples of each command, in table order.
constexpr CommandSpec commandTable[] = {
    {"find", {"按名字找文件和文件夹（默认命令）", "Find files and folders by name (the default command)"},
        {"qx [find] <查询> [选项]", "qx [find] <query> [options]"},
        {"多个词都要命中（在名字里，或在上级文件夹的名字里）；中文名也能用拼音找（bg、baogao 都能找到 "
         "报告）。\n\"引号\" 里是整个短语；!词 排除；*.pdf 和 ? 是通配符；ext:pdf,docx 只要这些扩展名；文件夹/名字 "
         "要求上级文件夹的名字含“文件夹”；~/项目/ 报告 只在这个文件夹里找。\n查询要加引号：bash 会先把 * "
         "换成当前文件夹里的文件名。第一个词正好是命令名时（recent、ls…），写 qx find recent 或 qx -- recent（-- "
         "之后的一切都是查询词，选项要写在 -- 前面）。",
            "All words must match, in the name or in a parent folder's name; Chinese names match pinyin too (bg or "
            "baogao finds 报告).\n\"Quotes\" keep a phrase together; !word excludes; *.pdf and ? are wildcards; "
            "ext:pdf,docx keeps those extensions; folder/name needs a parent folder named like \"folder\"; "
            "~/Projects/ report searches in that folder.\nQuote the query: bash turns * into the names in the "
            "current folder first. When the first word is a command's name (recent, ls...), write qx find recent or qx "
            "-- recent (after -- everything is the query: options go before it)."},
        {"qx \"周报\"\nqx find \"report\" --ext pdf,docx -n 20\nqx find \"*.psd\" --in . --sort newest -l",
            "qx \"weekly report\"\nqx find \"report\" --ext pdf,docx -n 20\nqx find \"*.psd\" --in . --sort newest -l"},
        findOptions, true, cmdFind, allGlobals},
    {"grep",
        {"按内容找：文件里的文字，Word、Excel、PPT、PDF 也行",
            "Find by content: the text in files, Word, Excel, PowerPoint and PDF too"},
        {"qx grep <文字> [选项]", "qx grep <text> [options]"},
        {"几个词都要出现在文件里；\"引号\" 里是整个短语，一行代码照原样找。\n\"马上|立即\" 是有一个就行；regex: "
         "开头的词是正则表达式（在一行之内匹配，不分大小写）。\n词里的 ext:py;js 或 *.md "
         "不是要找的字：只读这些类型或名字的文件。\n每个结果一行：路径:行号:那一行；文档写页 p3、幻灯片 s2、表格 "
         "[表名]r12。\n比按名字找慢：到 --timeout 就停，给出已经找到的。",
            "All words must occur in the file; \"quotes\" keep a phrase together, a line of code is found as it "
            "is.\n\"now|soon\" is either of them; a word that starts with regex: is a regular expression (within a "
            "line, any case).\next:py;js or *.md among the words is no text to find: only files of those types or "
            "names are read.\nOne result a line: path:line:the line; documents give the page p3, slide s2 or sheet row "
            "[Sheet]r12.\nSlower than finding by name: it stops at --timeout with what it found."},
        {"qx grep \"第三季度 销售额\" -n 20\nqx grep \"TODO ext:py;js\" --in . --timeout 10s\nqx grep "
         "\"regex:合同编号[A-Z][0-9]+\"",
            "qx grep \"quarterly revenue\" -n 20\nqx grep \"TODO ext:py;js\" --in . --timeout 10s\nqx grep "
            "\"regex:invoice-[0-9]{4}\""},
        grepOptions, true, cmdGrep, allGlobals},
    {"recent", {"最近改过的文件，最新的在前", "Files changed lately, newest first"},
        {"qx recent [选项]", "qx recent [options]"},
        {"不接查询词：--days 限定天数，--in 限定文件夹，--ext 限定类型，--folders 列文件夹。",
            "No query: --days keeps to the last days, --in to a folder, --ext to types; --folders lists folders."},
        {"qx recent --days 3\nqx recent --in . --ext docx,xlsx -l",
            "qx recent --days 3\nqx recent --in . --ext docx,xlsx -l"},
        recentOptions, true, cmdRecent, allGlobals},
    {"text", {"读出文件里的文字（docx、xlsx、pptx、pdf 也行）", "Print a file's text (docx, xlsx, pptx and pdf too)"},
        {"qx text <文件> [选项]", "qx text <file> [options]"},
        {"文档的文字带 [page 3] 这样的位置行。默认最多读 20000 字；没读完时会说从哪接着读（--from）。",
            "A document's text comes with lines such as [page 3]. At most 20000 characters unless --max says "
            "otherwise; when there is more, qx says where to go on from (--from)."},
        {"qx text ~/文档/计划.docx\nqx text 报告.pdf --from 20000 --max 0",
            "qx text ~/Docs/plan.docx\nqx text report.pdf --from 20000 --max 0"},
        textOptions, true, cmdText, allGlobals},
    {"ls", {"列出文件夹里的东西（从索引，大文件夹也快）", "List a folder (from the index: fast even for huge folders)"},
        {"qx ls [文件夹] [选项]", "qx ls [folder] [options]"},
        {"不写文件夹就是当前文件夹。文件夹在前，文件在后，按名字排。",
            "The current folder unless one is given. Folders first, then files, by name."},
        {"qx ls\nqx ls ~/项目 --files -l", "qx ls\nqx ls ~/Projects --files -l"}, lsOptions, true, cmdLs, allGlobals},
    {"open", {"打开最匹配的那个（和在启动器里按 Enter 一样）", "Open the best match (as Enter does in the launcher)"},
        {"qx open <查询或路径> [选项]", "qx open <query or path> [options]"},
        {"是已有的路径就直接打开，否则按名字找，打开第一个，并打印打开的路径。--reveal "
         "在文件夹里选中它，不打开。用你自己的权限打开，和双击一样。",
            "An existing path is opened as it is; anything else is searched for by name and the first match opened. "
            "The path opened is printed. --reveal selects it in its folder instead. Opened with your own rights, as a "
            "double-click."},
        {"qx open \"周报\" --ext docx --sort newest\nqx open . --reveal",
            "qx open \"weekly report\" --ext docx --sort newest\nqx open . --reveal"},
        openOptions, true, cmdOpen, allGlobals},
    {"clip", {"剪贴板历史，最新的在前", "The clipboard history, newest first"},
        {"qx clip [查询] [选项]", "qx clip [query] [options]"},
        {"要先在 Quillet 里打开两个开关：设置 → 剪贴板 里的“记录剪贴板历史”，和 设置 → AI 助手 里的“允许 AI "
         "读取剪贴板历史”。每条一行，换行写成 \\n；-0 给出完整的文字。",
            "Needs two switches turned on in Quillet: \"Keep a clipboard history\" in Settings > Clipboard and \"Allow "
            "AI to read the clipboard history\" in Settings > AI assistants. One entry a line, line breaks written as "
            "\\n; -0 gives the whole texts."},
        {"qx clip -n 5\nqx clip \"http\" --kind link", "qx clip -n 5\nqx clip \"http\" --kind link"}, clipOptions, true,
        cmdClip, allGlobals},
    {"plugin",
        {"插件：列出、在插件库里找、安装、开关、卸载", "Plugins: list, search the library, install, switch, remove"},
        {"qx plugin <list | search [词] | install <包、文件夹或 id> | enable <id> | disable <id> | remove <id>> [选项]",
            "qx plugin <list | search [words] | install <package, folder or id> | enable <id> | disable <id> | remove "
            "<id>> [options]"},
        {"list 列出装了哪些；search 在插件库里找（不写词就全列出来）；install "
         "装一个插件包（.qxplugin、.zip）、一个插件文件夹，或插件库里的一个 id；enable、disable 开关；remove "
         "卸载。\n自己的包和文件夹当场装好：新装的先关着，盖在开着的版本上就直接换上。要你点头的事，Quillet "
         "在它自己的窗口里问你，qx "
         "不等：第一次打开一个插件（它要哪些权限）、插件库里没人审核过的包、卸载。从插件库安装时，下载进度也在那个窗口"
         "里。\n退出码：0 办好了；1 Quillet 正在问你，答完用 qx plugin list 看结果（search 是没找到）；6 "
         "没有这个插件或文件；7 没办成。",
            "list shows what is installed; search looks in the plugin library (everything, without words); install "
            "takes a package (.qxplugin, .zip), a plugin's folder, or an id of the library; enable and disable are its "
            "switch; remove uninstalls it.\nA package or folder of your own is installed at once: a new plugin stays "
            "off, one put over a version that is on is on. What needs your yes, Quillet asks in its own window, and qx "
            "does not wait: a plugin turned on for the first time (the permissions it asks for), a package of the "
            "library nobody reviewed, a removal. A download from the library shows in that window too.\nExit codes: 0 "
            "done; 1 Quillet is asking you: see qx plugin list once you answered (search: nothing found); 6 no such "
            "plugin or file; 7 it could not be done."},
        {"qx plugin list\nqx plugin search 翻译\nqx plugin install quillet.translate\nqx plugin install "
         "./dist/me.hello-1.0.0.qxplugin\nqx plugin enable me.hello",
            "qx plugin list\nqx plugin search translate\nqx plugin install quillet.translate\nqx plugin install "
            "./dist/me.hello-1.0.0.qxplugin\nqx plugin enable me.hello"},
        pluginOptions, true, cmdPlugin, allGlobals},
    {"status", {"Quillet 在不在运行、索引好了没", "Whether Quillet runs and its index is ready"},
        {"qx status [选项]", "qx status [options]"},
        {"不会启动 Quillet，也不等索引（所以没有 --wait 和 --no-start）；只在 Quillet "
         "刚启动、管道还没出来时多等几秒。退出码：0 就绪，5 索引还没好，3 没在运行，4 连接关着。",
            "Never starts Quillet and never waits for the index (so no --wait or --no-start); it waits a few seconds "
            "only for a Quillet that has just started and has no pipe yet. Exit code: 0 ready, 5 the index is not "
            "ready yet, 3 not running, 4 the connection is off."},
        {"qx status\nqx status --json", "qx status\nqx status --json"}, statusOptions, true, cmdStatus, statusGlobals},
    {"skill", {"给 AI 用的说明（SKILL.md）", "The instructions for AI agents (SKILL.md)"},
        {"qx skill [选项]", "qx skill [options]"},
        {"打印 SKILL.md。--install claude 把它装进 Claude Code：~/.claude/skills/quillet/SKILL.md（设了 "
         "CLAUDE_CONFIG_DIR 就装在那里）。",
            "Prints SKILL.md. --install claude installs it for Claude Code: ~/.claude/skills/quillet/SKILL.md (under "
            "CLAUDE_CONFIG_DIR when that is set)."},
        {"qx skill\nqx skill --install claude", "qx skill\nqx skill --install claude"}, skillOptions, false, cmdSkill,
        allGlobals},
    {"help", {"看帮助：qx help <命令>", "Help: qx help <command>"}, {"qx help [命令]", "qx help [command]"}, {"", ""},
        {"qx help grep", "qx help grep"}, std::span<const OptionId>(), false, printHelp, allGlobals},
};

} // namespace

// Gives the rows in table order, hidden ones included; a caller that shows options to the user has
// to leave those out itself, as suggestOption does.
std::span<const OptionSpec> options()
{
    return optionTable;
}

// A direct index instead of a search, which works only while the table follows the order of
// OptionId. The index is not checked, so the id must have a row.
const OptionSpec& optionSpec(OptionId id)
{
    return optionTable[static_cast<std::size_t>(id)];
}

// Rows come in table order, with the default command first.
std::span<const CommandSpec> commands()
{
    return commandTable;
}

// Relies on find being the first row; putting another command before it would change what a line
// without a command name does.
const CommandSpec& defaultCommand()
{
    return commandTable[0];
}

// Ignores case for the letters A to Z only, whatever the locale. Other bytes, such as those of
// Chinese text in UTF-8, must match exactly. Both command names and the words of readEnum are
// compared this way.
bool equalsFolded(std::string_view a, std::string_view b)
{
    // Folding never changes the length, so different sizes settle the answer, and the loop can
    // index both texts with one counter.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Lower-case letters lie 32 above their capitals in ASCII: 'A' is 65 and 'a' is 97.
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Wants the whole name in any case: "LS" finds ls, but "rec" does not find recent. Null means that
// the word is no command, which callers must check before using the result.
const CommandSpec* findCommand(std::string_view name)
{
    if (name.empty())
        return nullptr;
    for (const CommandSpec& command : commandTable) {
        if (equalsFolded(command.name, name))
            return &command;
    }
    return nullptr;
}

} // namespace qx::cli
