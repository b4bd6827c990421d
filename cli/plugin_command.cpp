/*
 * Turns the words after "qx plugin" into one tool call to the host and shows the answer.
 * pluginRequest checks the words and picks the tool before a session is opened, so a usage error
 * needs no running host. The request also carries how to read the answer: as a list of plugins,
 * printed as an aligned table, or as a single message. With the Json option the answer is written
 * as JSON instead, while the exit code is still worked out from the same fields.
 */
#include "cli/commands.h"
#include "cli/context.h"
#include "cli/environment.h"
#include "cli/host_connection.h"
#include "cli/host_tool.h"
#include "cli/name_search.h"
#include "cli/notes.h"
#include "cli/result_output.h"
#include "cli/text_measure.h"

namespace qx::cli {

namespace json = plugin::json;

namespace {

constexpr Phrase needsAction{
    "qx plugin 后面要一个动作：list、search [词]、install <插件包、文件夹或 id>、enable <id>、disable "
    "<id>、remove <id>；qx help plugin 看说明",
    "qx plugin needs an action: list, search [words], install <package, folder or id>, enable "
    "<id>, disable <id>, remove <id>; see qx help plugin"};
constexpr Phrase listTakesNoWords{"qx plugin list 不接参数；在插件库里找用 qx plugin search",
    "qx plugin list takes no words; qx plugin search looks in the library"};
constexpr Phrase noSuchAction{"qx plugin 没有 {} 这个动作；有 list、search、install、enable、disable、remove",
    "qx plugin has no action {}; there are list, search, install, enable, disable and remove"};
// Filled in this order: action, what is needed, the action again, an example word.
constexpr Phrase needsOne{
    "qx plugin {} 要一个{}，比如 qx plugin {} {}", "qx plugin {} needs one {}, such as qx plugin {} {}"};
constexpr Phrase packageOrId{"插件包、文件夹或插件库里的 id", "package, folder or id of the library"};
constexpr Phrase pluginId{"插件的 id", "plugin id"};
constexpr Phrase noMatch{"没有符合的插件", "No plugin matches"};
constexpr Phrase descriptionSeparator{"：", ": "};

struct CodeRow {
    std::string_view code;
    Phrase text;
};

// Looked up by codeText with the exact code from the answer; a code that has no row shows as an
// empty cell. The same table serves the list and the search.
constexpr CodeRow pluginStateTexts[] = {
    {"on", {"开着", "on"}},
    {"off", {"关着", "off"}},
    {"waiting", {"等你同意", "waiting"}},
    {"unusable", {"用不了", "unusable"}},
    {"install", {"没装", "-"}},
    {"update", {"可更新", "update"}},
    {"installed", {"已装", "installed"}},
    {"bundled", {"自带", "bundled"}},
    {"needs-newer-quillet", {"要更新 Quillet", "needs a newer Quillet"}},
};

constexpr CodeRow pluginReviewTexts[] = {
    {"official", {"官方", "official"}},
    {"reviewed", {"已审核", "reviewed"}},
    {"unreviewed-native", {"未审核", "unreviewed"}},
};

// `tool` is only a view, so it must point at text that outlives the request, as the string
// literals in pluginRequest do.
struct PluginRequest {
    std::string_view tool;
    json::Object arguments;
    // The answer holds a "plugins" array to print, not just a message.
    bool listsPlugins = false;
    // Rows get the search's five columns instead of the list's four. Read only when `listsPlugins`
    // is set.
    bool searchRows = false;
};

using Row = std::vector<std::string>;

std::string codeText(std::span<const CodeRow> table, std::string_view code)
{
    for (const CodeRow& row : table) {
        if (row.code == code)
            return std::string(text(row.text));
    }
    return {};
}

// Keeps a text from outside on one table row even when the output is not a console, where
// printTable writes the cells unchanged. Line breaks and tabs become blanks here, not the visible
// "\n" and "\t" that oneLine makes.
std::string blanked(std::string text)
{
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    }
    return text;
}

// Several words are refused like none at all, not joined, so a path with blanks has to arrive as
// one argument.
Result<std::string> singleWord(
    const std::vector<std::string>& words, const std::string& action, const Phrase& what, std::string_view example)
{
    if (words.size() != 1)
        return usageError(formatText(needsOne, action, text(what), action, example));
    return words.front();
}

// Builds the call from the words alone and contacts nobody. The first word is the action and is
// compared in lower case, so "LIST" works too, while the error for an unknown action repeats it as
// it was typed.
Result<PluginRequest> pluginRequest(const ParsedArgs& args)
{
    if (args.positionals.empty())
        return usageError(std::string(text(needsAction)));
    const std::string action = toLower(args.positionals.front());
    const std::vector<std::string> words(args.positionals.begin() + 1, args.positionals.end());
    PluginRequest request;
    if (action == "list") {
        if (!words.empty())
            return usageError(std::string(text(listTakesNoWords)));
        return PluginRequest{"plugins_list", {}, true, false};
    }
    if (action == "search") {
        std::string query;
        // Puts one blank between words: "pdf" and "tools" become "pdf tools". Without words the
        // query is empty and is still sent.
        for (const std::string& word : words)
            query += (query.empty() ? "" : " ") + word;
        return PluginRequest{"plugins_search", {{"query", Value(query)}}, true, true};
    }
    if (action == "install") {
        auto word = singleWord(words, action, packageOrId, "my-plugin.qxplugin");
        if (!word)
            return word.error();
        if (auto error = checkNoQuote(word.value()))
            return *error;
        // Something on disk wins over an id of the same spelling; only a word that names nothing
        // there is sent as an id. The path is made full because the host is another process with a
        // working folder of its own.
        const std::string full = fullPath(word.value());
        if (pathKind(full) != PathKind::Missing)
            return PluginRequest{"plugins_install", {{"path", Value(full)}}};
        return PluginRequest{"plugins_install", {{"id", Value(word.value())}}};
    }
    if (action == "enable" || action == "disable") {
        auto word = singleWord(words, action, pluginId, "quillet.tools");
        if (!word)
            return word.error();
        // Both actions share one tool; only the "on" flag differs.
        return PluginRequest{"plugins_switch", {{"id", Value(word.value())}, {"on", Value(action == "enable")}}};
    }
    if (action == "remove") {
        auto word = singleWord(words, action, pluginId, "me.my-plugin");
        if (!word)
            return word.error();
        return PluginRequest{"plugins_remove", {{"id", Value(word.value())}}};
    }
    return usageError(formatText(noSuchAction, args.positionals.front()));
}

Row pluginListRow(const Value& plugin)
{
    std::string name = plugin.get("name").asString();
    const std::string& error = plugin.get("error").asString();
    // The error joins the name in the last column, which is not padded, so a long one does not
    // widen the table.
    if (!error.empty())
        name += "  " + blanked(error);
    return {plugin.get("id").asString(), plugin.get("version").asString(),
        codeText(pluginStateTexts, plugin.get("state").asString()), name};
}

Row pluginSearchRow(const Value& plugin)
{
    const std::string& state = plugin.get("state").asString();
    std::string stateText = codeText(pluginStateTexts, state);
    const std::string& installedVersion = plugin.get("installed").asString();
    // The version column shows the version the answer offers, so the installed one is added here
    // for an update: with "installed" at 1.1, the state reads "update (1.1)". In other states it
    // is left out.
    if (!installedVersion.empty() && state == "update")
        stateText += " (" + installedVersion + ")";
    std::string name = plugin.get("name").asString();
    const std::string& description = plugin.get("description").asString();
    if (!description.empty())
        name += std::string(text(descriptionSeparator)) + blanked(description);
    return {plugin.get("id").asString(), plugin.get("version").asString(), stateText,
        codeText(pluginReviewTexts, plugin.get("review").asString()), name};
}

// Two passes, because a column's width is known only after all rows were measured. The last column
// is neither measured nor padded. In a column whose widest cell takes 5 places, a cell of 3 is
// followed by 2 + 2 blanks.
void printTable(ConsoleWriter& out, const std::vector<Row>& rows)
{
    std::vector<std::size_t> widths;
    for (const Row& row : rows) {
        for (std::size_t i = 0; i + 1 < row.size(); ++i) {
            // Grows with the longest row seen so far, so the rows need not have equal lengths.
            if (widths.size() <= i)
                widths.resize(i + 1, 0);
            widths[i] = std::max(widths[i], displayWidth(row[i]));
        }
    }
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            const bool last = i + 1 == row.size();
            // Style 1 marks the first column, 2 the last and 0 those between. Only a console gets
            // control characters made visible; a pipe or file receives the cell unchanged.
            out.writeStyled(out.isConsole() ? oneLine(row[i]) : row[i], i == 0 ? 1 : last ? 2 : 0);
            if (!last)
                out.write(std::string(widths[i] - displayWidth(row[i]) + 2, ' '));
        }
        out.newline();
    }
}

} // namespace

Outcome cmdPlugin(Context& ctx)
{
    auto request = pluginRequest(ctx.args);
    if (!request)
        return request.error();
    auto connection = openSession(ctx);
    if (!connection)
        return connection.error();
    auto answer = runTool(ctx, **connection, request->tool, Value(request->arguments), false, "");
    if (!answer)
        return answer.error();
    const std::string& state = answer->get("state").asString();
    const std::string& message = answer->get("message").asString();
    const bool failed = state == "failed";
    if (ctx.args.has(OptionId::Json)) {
        // A successful list is reduced to its "plugins" array. A failure is written whole, so a
        // script can still read its state, code and message; this is why the JSON goes out before
        // the failure returns below.
        writeJsonLine(ctx.out, request->listsPlugins && !failed ? answer->get("plugins") : answer.value());
    }
    // Only the code "not_found" has an exit code of its own. The message travels in the Error and
    // is not printed here, since the dispatcher prints it.
    if (failed)
        return Error{answer->get("code").asString() == "not_found" ? Exit::NotVisible : Exit::Failed, message};
    if (request->listsPlugins) {
        const Value& plugins = answer->get("plugins");
        // The two branches give a temporary array whose life this reference extends. A "plugins"
        // value that is not an array counts as an empty list and so ends in NothingFound.
        const auto& list = plugins.kind() == json::Kind::Array ? plugins.asArray() : json::Array{};
        if (!ctx.args.has(OptionId::Json)) {
            std::vector<Row> rows;
            for (const Value& plugin : list)
                rows.push_back(request->searchRows ? pluginSearchRow(plugin) : pluginListRow(plugin));
            printTable(ctx.out, rows);
        }
        // Notes go to standard error, so they appear with JSON too without mixing into it. An
        // empty list can bring both the host's message and this command's own note.
        if (!message.empty())
            printNote(ctx, message);
        if (list.empty())
            printNote(ctx, text(noMatch));
        return list.empty() ? Exit::NothingFound : Exit::Ok;
    }
    if (!ctx.args.has(OptionId::Json)) {
        ctx.out.write(message);
        ctx.out.newline();
    }
    // The state "asking" gets exit code 1, so a script can tell it from an action that returned 0.
    return state == "asking" ? Exit::NothingFound : Exit::Ok;
}

} // namespace qx::cli
