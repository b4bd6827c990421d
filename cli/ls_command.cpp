/*
 * Lists one folder through the host's list_folder tool. The arguments are checked before a session
 * is opened, so a command they rule out fails without reaching the host. Items may arrive through
 * the sink while the tool runs or in the final answer; one ItemPrinter takes both, so its count
 * covers the whole listing.
 */
#include "cli/commands.h"
#include "cli/context.h"
#include "cli/environment.h"
#include "cli/host_connection.h"
#include "cli/host_tool.h"
#include "cli/name_search.h"
#include "cli/result_output.h"

namespace qx::cli {

namespace json = plugin::json;

namespace {

constexpr Phrase oneFolder{"qx ls 一次列一个文件夹", "qx ls lists one folder at a time"};
constexpr Phrase notAFolder{"这是文件，不是文件夹：{}", "This is a file, not a folder: {}"};

} // namespace

Outcome cmdLs(Context& ctx)
{
    const std::string typed = ctx.args.positionals.empty() ? std::string(".") : joinArguments(ctx.args);
    if (auto error = checkNoQuote(typed))
        return *error;
    const std::string path = fullPath(typed);
    const PathKind kind = pathKind(path);
    // Several words are joined into one path, so qx ls My Files lists "My Files" if it exists; if
    // not, they are taken for several folders. A single missing path goes on to the host.
    if (ctx.args.positionals.size() >= 2 && kind == PathKind::Missing)
        return usageError(std::string(text(oneFolder)));
    if (kind == PathKind::File)
        return usageError(formatText(notAFolder, path));
    auto limit = readLimit(ctx.args, 50000);
    if (!limit)
        return limit.error();
    auto listKind = readKind(ctx.args, "all");
    if (!listKind)
        return listKind.error();
    json::Object arguments{{"kind", Value(listKind.value())}, {"limit", Value(limit.value())}, {"path", Value(path)}};
    if (!ctx.args.has(OptionId::Long))
        arguments.emplace("size", Value(false));
    auto connection = openSession(ctx);
    if (!connection)
        return connection.error();
    const ListingOptions options = listingOptions(ctx.args, "");
    ItemPrinter printer(ctx, options);
    const ItemSink sink = [&](Value& item) { printer.add(item); };
    auto answer = runTool(ctx, **connection, "list_folder", Value(std::move(arguments)), true, path, nullptr, &sink);
    if (!answer)
        return answer.error();
    for (const Value& item : answerItems(answer.value()))
        printer.add(item);
    const bool printed = printer.finish();
    if (printed && answer->get("truncated").asBool(false)) {
        const Value& total = answer->get("total");
        // -1 stands for a total the answer does not give as a number.
        truncationHint(ctx, printer.count(), limit.value(), hostHasCliCapability(**connection),
            total.kind() == json::Kind::Number ? total.asInt() : -1);
    }
    return listingOutcome(printed, printer.count());
}

} // namespace qx::cli
