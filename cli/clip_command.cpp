/*
 * Prints the clipboard history, as JSON, as NUL-separated texts or as one highlighted line per
 * entry. cmdClip checks the options first, then opens a session with the host, runs its
 * clipboard_history tool and writes the answer. Any step that fails ends the command with that
 * step's error.
 */
#include "cli/commands.h"
#include "cli/context.h"
#include "cli/host_connection.h"
#include "cli/host_tool.h"
#include "cli/interrupt.h"
#include "cli/name_search.h"
#include "cli/result_output.h"

namespace qx::cli {

namespace json = plugin::json;

namespace {

// The words --kind accepts; the error message of readEnum lists them in this order. The help text
// of --kind in the option table repeats them by hand, so a change here needs one there.
constexpr std::string_view clipKinds[] = {"all", "text", "link", "path", "files", "image"};
constexpr Phrase ellipsis{"…", "..."};

} // namespace

// Stands in for the text a picture does not have: 800 by 600 gives "[picture 800x600]" in English.
std::string pictureLabel(const Value& entry)
{
    const std::string width = std::to_string(entry.get("width").asInt());
    const std::string height = std::to_string(entry.get("height").asInt());
    return english() ? "[picture " + width + "x" + height + "]" : "[图片 " + width + "×" + height + "]";
}

Outcome cmdClip(Context& ctx)
{
    // Limit and kind are read before openSession, so a mistyped option is reported without
    // contacting the host.
    const std::string query = joinArguments(ctx.args);
    auto limit = readLimit(ctx.args, 100);
    if (!limit)
        return limit.error();
    auto kind = readEnum(ctx.args, OptionId::Kind, "all", clipKinds);
    if (!kind)
        return kind.error();
    const bool asJson = ctx.args.has(OptionId::Json);
    const bool nul = ctx.args.has(OptionId::Null);
    // JSON and NUL output ask for up to 20000 characters per entry, as they are meant to carry the
    // text; a line on the console gets by with 300.
    json::Object arguments{{"kind", Value(kind.value())}, {"limit", Value(limit.value())},
        {"max_chars", Value(asJson || nul ? 20000 : 300)}};
    if (!query.empty())
        arguments.emplace("query", Value(query));
    auto connection = openSession(ctx);
    if (!connection)
        return connection.error();
    auto answer = runTool(ctx, **connection, "clipboard_history", Value(std::move(arguments)), false, "");
    if (!answer)
        return answer.error();
    const auto& entries = answerItems(answer.value());
    ConsoleWriter& out = ctx.out;
    // Comes before the NUL case, so --json wins when both are given.
    if (asJson) {
        writeJsonLine(out, answer->get("items"));
    } else {
        const std::vector<std::string> terms = highlightTerms(query);
        for (const Value& entry : entries) {
            const bool picture = entry.get("kind").asString() == "image";
            // A picture has no text to write and is passed over, but it still counts as found for
            // the exit code below.
            if (nul) {
                if (picture)
                    continue;
                out.writeExact(entry.get("text").asString());
                out.writeNul();
            } else {
                if (picture) {
                    out.writeStyled(pictureLabel(entry), 2);
                } else {
                    writeHighlighted(out, oneLine(entry.get("text").asString()), terms, 0, 5);
                    // Marks entries that the host says it cut short, so a shortened text is not
                    // taken for the whole.
                    if (entry.get("truncated").asBool(false))
                        out.writeStyled(text(ellipsis), 2);
                }
                out.newline();
            }
            // Stops early when the output can no longer be written or the user interrupts, instead
            // of going through the remaining entries.
            if (out.failed() || interrupted())
                break;
        }
    }
    // Checked before the normal result, so an interrupted listing does not end as Ok or
    // NothingFound.
    if (interrupted())
        return Error{Exit::Interrupted, {}};
    return entries.empty() ? Exit::NothingFound : Exit::Ok;
}

} // namespace qx::cli
