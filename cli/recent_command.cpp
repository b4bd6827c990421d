/*
 * Lists recently changed files by way of the host's recent_files tool. All options are checked
 * before a session is opened. If a given folder yields nothing, the same question is asked once
 * more with system and hidden files included, and a note explains the extra rows. The items then
 * go through the shared printing code, followed by a hint when the list was cut short.
 */
#include "cli/commands.h"
#include "cli/context.h"
#include "cli/host_connection.h"
#include "cli/host_tool.h"
#include "cli/interrupt.h"
#include "cli/name_search.h"
#include "cli/notes.h"
#include "cli/result_output.h"

namespace qx::cli {

namespace json = plugin::json;

namespace {

constexpr Phrase noQuery{"qx recent 不接查询词：限定文件夹用 --in，限定类型用 --ext",
    "qx recent takes no query: --in keeps to a folder, --ext to types"};
constexpr Phrase oneIn{"qx {} 只能有一个 --in", "qx {} takes one --in"};
constexpr Phrase hiddenListed{"这里改过的只有系统、程序或工具文件夹里的文件（或隐藏文件）：平时不列，这次一并列出",
    "Only files in system, program or tool folders (or hidden ones) changed here: usually "
    "left out, listed this time"};

} // namespace

Outcome cmdRecent(Context& ctx)
{
    if (!ctx.args.positionals.empty())
        return usageError(std::string(text(noQuery)));
    auto limit = readLimit(ctx.args, 50000);
    if (!limit)
        return limit.error();
    auto kind = readKind(ctx.args, "files");
    if (!kind)
        return kind.error();
    auto days = readInteger(ctx.args, OptionId::Days, 0, 0, 36500);
    if (!days)
        return days.error();
    auto folders = readInFolders(ctx.args);
    if (!folders)
        return folders.error();
    // The tool's "folder" argument holds a single path, so a second folder is refused rather than
    // dropped.
    if (folders->size() > 1)
        return usageError(formatText(oneIn, "recent"));
    const std::string folder = folders->empty() ? std::string() : folders->front();
    json::Object arguments{{"kind", Value(kind.value())}, {"limit", Value(limit.value())}};
    // 0 days means no limit in time: the key is then left out of the call.
    if (days.value() > 0)
        arguments.emplace("days", Value(days.value()));
    if (!folder.empty())
        arguments.emplace("folder", Value(folder));
    std::vector<std::string> extensions = readExtensions(ctx.args);
    if (!extensions.empty())
        arguments.emplace("extensions", utf8Array(extensions));
    // Sizes are printed only in the long form, so they are not asked for otherwise.
    if (!ctx.args.has(OptionId::Long))
        arguments.emplace("size", Value(false));

    auto connection = openSession(ctx);
    if (!connection)
        return connection.error();
    auto answer = runTool(ctx, **connection, "recent_files", Value(arguments), true, folder);
    if (!answer)
        return answer.error();
    bool secondAskFound = false;
    // Asked again only for a named folder, and not after an interrupt, which could itself be why
    // the list is empty. The first call was given a copy of `arguments`, so two more keys are
    // enough here.
    if (!folder.empty() && answerItems(answer.value()).empty() && !interrupted()) {
        arguments["include_system"] = Value(true);
        arguments["include_hidden"] = Value(true);
        answer = runTool(ctx, **connection, "recent_files", Value(arguments), false, folder);
        if (!answer)
            return answer.error();
        secondAskFound = !answerItems(answer.value()).empty();
    }
    // Fetched only now because the second ask replaces `answer`; a reference taken before it would
    // point into the old one.
    const auto& items = answerItems(answer.value());
    const bool printed = printItems(ctx, items, listingOptions(ctx.args, ""));
    if (printed) {
        if (secondAskFound)
            printNote(ctx, text(hiddenListed));
        const auto count = static_cast<std::int64_t>(items.size());
        // A host with the capability says itself whether it cut the list. For others it is
        // inferred from the count: with a limit of 1000, exactly 200 items count as cut and 150 do
        // not. The -1 tells truncationHint that the total is unknown.
        if (hostHasCliCapability(**connection)) {
            if (answer->get("truncated").asBool(false))
                truncationHint(ctx, items.size(), limit.value(), true, -1);
        } else if (count >= limit.value() || (limit.value() > 200 && count == 200)) {
            truncationHint(ctx, items.size(), limit.value(), false, -1);
        }
    }
    return listingOutcome(printed, items.size());
}

} // namespace qx::cli
