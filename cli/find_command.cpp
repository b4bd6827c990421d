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

const json::Array& itemsOf(const Value& answer)
{
    static const json::Array none;
    const Value& items = answer.get("items");
    return items.kind() == json::Kind::Array ? items.asArray() : none;
}

} // namespace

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
    const json::Array& items = itemsOf(answer.value());
    if (!printItems(ctx, items, listingOptions(ctx.args, search->queryText)))
        return interrupted() ? Outcome(Error{Exit::Interrupted, {}}) : Outcome(Exit::Ok);
    if (answer->get("truncated").asBool(false))
        truncationHint(ctx, items.size(), limit.value(), hostHasCliCapability(**connection), -1);
    return items.empty() ? Exit::NothingFound : Exit::Ok;
}

} // namespace qx::cli
