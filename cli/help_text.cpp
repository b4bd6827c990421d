/*
 * Builds the help texts of qx from the command and option tables, so a new table row shows up
 * without a change here. Each text is put together in one string: rows of label and explanation
 * are collected first and then laid out in two columns by a shared helper. printHelp picks the
 * overview or one command's page and writes it. The phrases hold the Chinese wording first and the
 * English second, and both have to say the same.
 */
#include "cli/help_text.h"

#include "cli/commands.h"
#include "cli/context.h"
#include "cli/text_measure.h"

#include <algorithm>
#include <vector>

namespace qx::cli {

namespace {

using enum OptionId;

constexpr Phrase title{"qx：在命令行里用 Quillet 搜索——文件名、文件里的文字、文档的内容",
    "qx: search with Quillet from the command line: file names, the text in files, documents"};
constexpr Phrase usageLabel{"用法：", "Usage: "};
constexpr Phrase usageQuery{"qx <查询> [选项]", "qx <query> [options]"};
constexpr Phrase usageQueryNote{"按名字找（就是 qx find）", "find by name (that is qx find)"};
constexpr Phrase usageCommand{"qx <命令> [参数] [选项]", "qx <command> [arguments] [options]"};
constexpr Phrase commandsHeading{"命令：", "Commands:"};
constexpr Phrase commonHeading{"常用选项：", "Common options:"};
constexpr Phrase optionsHeading{"选项：", "Options:"};
constexpr Phrase everyCommandHeading{"通用选项：", "Options of every command:"};
constexpr Phrase examplesHeading{"例子：", "Examples:"};
constexpr Phrase titleColon{"：", ": "};
constexpr Phrase noSuchCommand{"没有 {} 这个命令；qx help 列出全部", "There is no command {}; qx help lists them"};
// The exit codes stand here as plain text, so a change to the Exit values has to be carried over
// by hand in both languages.
constexpr Phrase closing{
    "查询要加引号（bash 会先把 * 换成文件名）。第一个词正好是命令名时，写 qx find <词> 或 qx -- <词>；-- "
    "之后的一切都是查询词，选项要写在 -- 前面（qx -n 5 -- recent）。\n"
    "结果写到 stdout，提示写到 stderr（以 qx: 开头）。\n"
    "退出码：0 有结果，1 没有结果，2 用法不对，3 Quillet 没在运行，4 设置里没开放（连接或剪贴板），5 索引还没好，6 "
    "路径看不到，7 其他错误，130 Ctrl+C。\n"
    "每个命令的用法：qx help <命令>",
    "Quote the query (bash turns * into file names first). When the first word is a command's name, write qx find "
    "<word> or qx -- <word>; after -- everything is the query, so the options go before it (qx -n 5 -- recent).\n"
    "Results go to stdout, hints to stderr (starting with qx:).\n"
    "Exit codes: 0 found, 1 nothing found, 2 wrong usage, 3 Quillet not running, 4 not allowed in Quillet's settings "
    "(the connection or the clipboard), 5 the index is not ready, 6 the path cannot be seen, 7 other errors, 130 "
    "Ctrl+C.\n"
    "One command's usage: qx help <command>"};
// These columns are spaced by hand and do not go through appendColumns. After changing an example,
// count its spaces again, with a Chinese character as two columns.
constexpr Phrase quickStart{"qx：在命令行里用 Quillet 搜索\n"
                            "  qx \"周报\"                 按名字找（拼音也行）\n"
                            "  qx grep \"销售额\"          按内容找（Word、Excel、PPT、PDF 也行）\n"
                            "  qx text 计划.docx         读出文档的文字\n"
                            "  qx recent --days 3        最近改过的文件\n"
                            "  qx help                   全部命令和选项",
    "qx: search with Quillet from the command line\n"
    "  qx \"report\"               find by name (pinyin too)\n"
    "  qx grep \"revenue\"         find by content (Word, Excel, PowerPoint, PDF too)\n"
    "  qx text plan.docx         print a document's text\n"
    "  qx recent --days 3        files changed lately\n"
    "  qx help                   every command and option"};

// The options are listed in the order given here, not in that of the option table.
constexpr OptionId commonOptions[]
    = {Limit, Long, Json, Null, In, Ext, Files, Folders, Sort, Wait, NoStart, Color, Encoding, Help, Version};
constexpr OptionId everyCommandOptions[] = {Wait, NoStart, Color, Encoding, Help};

using Rows = std::vector<std::pair<std::string, std::string>>;

} // namespace

// Two passes: the first finds the widest left cell, the second pads the others to it. Width is
// counted in display columns and not in bytes, since Chinese text takes a different number of
// each. If the widest cell has 10 columns, one of 4 gets 10 - 4 + 3 = 9 spaces, so the right cells
// start in one column with a gap of at least 3.
void appendColumns(std::string& out, std::span<const std::pair<std::string, std::string>> rows, std::string_view indent)
{
    std::size_t widest = 0;
    for (const auto& row : rows)
        widest = std::max(widest, displayWidth(row.first));
    for (const auto& [left, right] : rows) {
        out += indent;
        out += left;
        // A row without a right cell ends right after its left one, with no trailing spaces,
        // though it still counted for the widest cell.
        if (!right.empty()) {
            out.append(widest - displayWidth(left) + 3, ' ');
            out += right;
        }
        out += '\n';
    }
}

std::string optionLabel(const OptionSpec& option)
{
    // The four spaces take the place of "-x, ", so long names line up whether or not there is a
    // letter: "-n, --limit" stands above "    --json".
    std::string label = option.shortLetter ? std::string("-") + option.shortLetter + ", " : std::string(4, ' ');
    label += "--";
    label += option.longName;
    if (option.takesValue) {
        label += " <";
        label += text(option.valueName);
        label += ">";
    }
    return label;
}

void appendOptionList(std::string& out, std::span<const OptionId> ids)
{
    Rows rows;
    for (OptionId id : ids) {
        const OptionSpec& option = optionSpec(id);
        // Hidden options are left out before the layout, so a long hidden name cannot widen the
        // column either.
        if (!option.hidden)
            rows.emplace_back(optionLabel(option), std::string(text(option.help)));
    }
    appendColumns(out, rows, "  ");
}

// Indents every line and ends each with a line feed: "a\nb" becomes "  a\n  b\n". A text that
// already ends with a line feed gets one more line holding just the indent, so the examples are
// best stored without one. In this function `text` is the parameter and hides the phrase function
// of that name.
void appendIndented(std::string& out, std::string_view text)
{
    if (text.empty())
        return;
    std::size_t start = 0;
    for (;;) {
        std::size_t feed = text.find('\n', start);
        out += "  ";
        out += text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start);
        out += '\n';
        if (feed == std::string_view::npos)
            break;
        start = feed + 1;
    }
}

std::string helpText(const CommandSpec* command)
{
    std::string out;
    if (!command) {
        out += text(title);
        out += "\n\n";
        std::string label(text(usageLabel));
        // The second usage line starts with as many spaces as the label has columns, 7 for "Usage:
        // ", so both forms of the command begin below each other. Its right cell is empty, as
        // there is no note to show.
        Rows usage{{label + std::string(text(usageQuery)), std::string(text(usageQueryNote))},
            {std::string(displayWidth(label), ' ') + std::string(text(usageCommand)), ""}};
        appendColumns(out, usage, "");
        out += "\n";
        out += text(commandsHeading);
        out += "\n";
        Rows rows;
        for (const CommandSpec& row : commands())
            rows.emplace_back(std::string(row.name), std::string(text(row.summary)));
        appendColumns(out, rows, "  ");
        out += "\n";
        out += text(commonHeading);
        out += "\n";
        appendOptionList(out, commonOptions);
        out += "\n";
        out += text(closing);
        out += "\n";
        return out;
    }
    out += "qx ";
    out += command->name;
    out += text(titleColon);
    out += text(command->summary);
    out += "\n\n";
    out += text(usageLabel);
    out += text(command->usage);
    out += "\n";
    // Each optional section brings its own blank line before it, so leaving one out leaves no gap
    // in the page.
    if (!text(command->details).empty()) {
        out += "\n";
        out += text(command->details);
        out += "\n";
    }
    if (!command->options.empty()) {
        out += "\n";
        out += text(optionsHeading);
        out += "\n";
        appendOptionList(out, command->options);
    }
    if (command->hostOptions) {
        std::vector<OptionId> ids;
        // Going through the fixed list and not through the command's own keeps the order the same
        // on each command's page, and shows only those options that the command accepts.
        for (OptionId id : everyCommandOptions) {
            if (std::find(command->globalOptions.begin(), command->globalOptions.end(), id)
                != command->globalOptions.end())
                ids.push_back(id);
        }
        out += "\n";
        out += text(everyCommandHeading);
        out += "\n";
        appendOptionList(out, ids);
    }
    if (!text(command->examples).empty()) {
        out += "\n";
        out += text(examplesHeading);
        out += "\n";
        appendIndented(out, text(command->examples));
    }
    return out;
}

std::string quickStartText()
{
    return std::string(text(quickStart));
}

Outcome printHelp(Context& ctx)
{
    const CommandSpec* command = nullptr;
    // Only the first word is looked at. Without one, `command` stays null, which asks helpText for
    // the overview; an unknown name returns a usage error before anything is written to the
    // output.
    if (!ctx.args.positionals.empty()) {
        command = findCommand(ctx.args.positionals.front());
        if (!command)
            return usageError(formatText(noSuchCommand, ctx.args.positionals.front()));
    }
    ctx.out.write(helpText(command));
    return Exit::Ok;
}

} // namespace qx::cli
