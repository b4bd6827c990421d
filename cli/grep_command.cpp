/*
 * Searches file contents through the host and prints the hits as one JSON array, as NUL-ended
 * paths, or as path:location:snippet lines. The arguments are read and checked first, then a
 * session is opened and the search is run, so a usage error needs no host. After the output come
 * the interrupt test, the notes about missing results and the exit code, which rests on the number
 * of hits.
 */
#include "cli/commands.h"
#include "cli/context.h"
#include "cli/host_connection.h"
#include "cli/host_tool.h"
#include "cli/interrupt.h"
#include "cli/name_search.h"
#include "cli/notes.h"
#include "cli/result_output.h"

#include <set>

namespace qx::cli {

namespace json = plugin::json;

namespace {

constexpr Phrase needsQuery{"qx {} 要一个查询，比如 qx {} \"报告\"", "qx {} needs a query, such as qx {} \"report\""};
constexpr Phrase neverSearched{
    "没有搜：另一个内容搜索一直在进行，这一个始终没轮到；等它搜完再试一次，或者用 --timeout 30s 多等一会儿",
    "Nothing was searched: another content search was running the whole time and this one never got its turn; run "
    "it again when that one is done, or wait longer with --timeout 30s"};
constexpr Phrase timeLimit{"搜到时间上限就停了，结果可能不全；用 --timeout 30s 多搜一会儿",
    "The search stopped at its time limit, so results may be missing; --timeout 30s searches "
    "longer"};

std::string numberText(const Value& v)
{
    return std::to_string(v.kind() == json::Kind::Number ? v.asInt() : 0);
}

bool stopped(const Context& ctx)
{
    // Asked after each record, so a long list ends soon once the output has failed or Ctrl+C was
    // pressed.
    return ctx.out.failed() || interrupted();
}

} // namespace

std::string locationText(const Value& location)
{
    const std::string kind = location.get("kind").asString();
    const Value& line = location.get("line");
    if (kind == "line" || (kind.empty() && line.kind() == json::Kind::Number))
        return numberText(line);
    std::string prefix;
    if (location.get("sheet").kind() == json::Kind::String)
        prefix = "[" + location.get("sheet").asString() + "]";
    const Value& number = location.get("number");
    // Left empty when there is no number, so such a page shows as a bare "p" and not as a made-up
    // "p0".
    const std::string n = number.kind() == json::Kind::Number ? std::to_string(number.asInt()) : "";
    if (kind == "page")
        return prefix + "p" + n;
    if (kind == "slide")
        return prefix + "s" + n;
    if (kind == "row")
        return prefix + "r" + n;
    return prefix;
}

Outcome cmdGrep(Context& ctx)
{
    const std::string query = joinArguments(ctx.args);
    if (query.empty())
        return usageError(formatText(needsQuery, "grep", "grep"));
    auto limit = readLimit(ctx.args, 2000);
    if (!limit)
        return limit.error();
    auto timeout = readDuration(ctx.args, OptionId::Timeout, 0);
    if (!timeout)
        return timeout.error();
    auto folders = readInFolders(ctx.args);
    if (!folders)
        return folders.error();
    json::Object arguments{{"limit", Value(limit.value())}, {"query", Value(query)}};
    // Zero sends no timeout_ms at all, rather than a limit of 0.
    if (timeout.value() > 0)
        arguments.emplace("timeout_ms", Value(timeout.value()));
    if (!folders->empty())
        arguments.emplace("folders", utf8Array(folders.value()));
    auto connection = openSession(ctx);
    if (!connection)
        return connection.error();
    if (!folders->empty()) {
        if (auto error = requireCliFeature(**connection, "--in"))
            return *error;
    }
    auto answer = runTool(ctx, **connection, "search_content", Value(std::move(arguments)), true,
        folders->empty() ? std::string() : folders->front());
    if (!answer)
        return answer.error();
    // This must come before the hits are looked at: a search that never got its turn would
    // otherwise pass for one that found nothing.
    if (answer->get("queued").asBool(false))
        return Error{Exit::Failed, std::string(text(neverSearched))};

    const auto& hits = answerItems(answer.value());
    ConsoleWriter& out = ctx.out;
    // --json is tested first and so wins when --null is given too. The array is written even when
    // it is empty, so a reader gets valid JSON in either case.
    if (ctx.args.has(OptionId::Json)) {
        json::Array array;
        for (const Value& hit : hits)
            array.push_back(jsonItem(hit, true));
        writeJsonLine(out, Value(std::move(array)));
    } else if (ctx.args.has(OptionId::Null)) {
        std::set<std::string> written;
        for (const Value& hit : hits) {
            const std::string& path = hit.get("path").asString();
            // A file can have several hits, but its path is written once, at the first of them:
            // hits in a, a and b give two records.
            if (!written.insert(path).second)
                continue;
            out.writeExact(path);
            out.writeNul();
            if (stopped(ctx))
                break;
        }
    } else {
        const std::vector<std::string> terms = highlightTerms(query);
        for (const Value& hit : hits) {
            const std::string& path = hit.get("path").asString();
            // oneLine is applied only for a console, here and to the snippet; redirected output
            // goes without it.
            out.writeStyled(out.isConsole() ? oneLine(path) : path, 6);
            out.write(":");
            out.writeStyled(locationText(hit.get("location")), 7);
            out.write(":");
            const std::string& snippet = hit.get("snippet").asString();
            writeHighlighted(out, out.isConsole() ? oneLine(snippet, true) : snippet, terms, 0, 5);
            out.newline();
            if (stopped(ctx))
                break;
        }
    }
    if (interrupted())
        return Error{Exit::Interrupted, {}};
    const Value& complete = answer->get("complete");
    const auto count = static_cast<std::int64_t>(hits.size());
    // Only an explicit false counts as a stop at the time limit. An answer without a boolean
    // "complete" goes on to the truncation tests.
    if (complete.kind() == json::Kind::Bool && !complete.asBool()) {
        printNote(ctx, text(timeLimit));
    } else if (hostHasCliCapability(**connection)) {
        if (answer->get("truncated").asBool(false))
            truncationHint(ctx, hits.size(), limit.value(), true, -1);
    } else if (count >= limit.value() || (limit.value() > 100 && count == 100)) {
        truncationHint(ctx, hits.size(), limit.value(), false, -1);
    }
    // A search that stopped at its time limit without a hit also ends as NothingFound; the note
    // above is what tells the two apart.
    return hits.empty() ? Exit::NothingFound : Exit::Ok;
}

} // namespace qx::cli
