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
        if (auto error = requireCliFeature(**connection, "--in"))
            return *error;
    }
    auto answer = runTool(ctx, **connection, "search_files", search->toolArguments, true, "");
    if (!answer)
        return answer.error();
    const auto& items = answerItems(answer.value());
    const bool printed = printItems(ctx, items, listingOptions(ctx.args, search->queryText));
    if (printed && answer->get("truncated").asBool(false))
        truncationHint(ctx, items.size(), limit.value(), hostHasCliCapability(**connection), -1);
    return listingOutcome(printed, items.size());
}

} // namespace qx::cli
