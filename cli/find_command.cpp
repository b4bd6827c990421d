/*
 * Searches by file name: the arguments are checked and turned into a tool call before a session is
 * opened, so a usage error never waits for the host. One printer takes the items from both the
 * sink passed to the call and the final answer. Its count after finish() then feeds the truncation
 * hint and the outcome.
 */
#include "cli/commands.h"
#include "cli/context.h"
#include "cli/host_connection.h"
#include "cli/host_tool.h"
#include "cli/name_search.h"
#include "cli/result_output.h"

namespace qx::cli {

Outcome cmdFind(Context& ctx)
{
    auto limit = readLimit(ctx.args, 50000);
    if (!limit)
        return limit.error();
    auto search = buildNameSearch(ctx.args, "find", limit.value());
    if (!search)
        return search.error();
    auto connection = openSession(ctx);
    if (!connection)
        return connection.error();
    if (!search->inFolders.empty()) {
        // Asked only when folders were given, so a search without --in does not depend on the host
        // having that feature.
        if (auto error = requireCliFeature(**connection, "--in"))
            return *error;
    }
    const ListingOptions options = listingOptions(ctx.args, search->queryText);
    ItemPrinter printer(ctx, options);
    const ItemSink sink = [&](Value& item) { printer.add(item); };
    auto answer = runTool(ctx, **connection, "search_files", search->toolArguments, true, "", nullptr, &sink);
    if (!answer)
        return answer.error();
    for (const Value& item : answerItems(answer.value()))
        printer.add(item);
    const bool printed = printer.finish();
    if (printed && answer->get("truncated").asBool(false))
        truncationHint(ctx, printer.count(), limit.value(), hostHasCliCapability(**connection), -1);
    return listingOutcome(printed, printer.count());
}

} // namespace qx::cli
