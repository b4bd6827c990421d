/*
 * Runs a named tool on the host and turns its answer into structured data or the program's own
 * error. runTool can ask for the index status along with the tool: a ready index lets the answer
 * through, at most with a note, while an unready one leads to waitForIndex, which polls until the
 * index is ready, the time is up or the run is interrupted. After a successful wait the tool is
 * called again. Two further checks ask the session whether the host allows command-line use.
 */
#include "cli/host_tool.h"

#include "cli/context.h"
#include "cli/environment.h"
#include "cli/interrupt.h"
#include "cli/notes.h"

#include <chrono>
#include <cmath>

namespace qx::cli {

namespace json = plugin::json;

namespace {

constexpr Phrase catchingUp{
    "索引正在更新，刚改过的文件可能还没有", "The index is catching up: files changed just now may be missing"};
constexpr Phrase notReadyNoWait{
    "索引还没准备好；用 --wait 30s 等它", "The index is not ready yet; wait for it with --wait 30s"};
constexpr Phrase loading{"正在加载索引…", "Loading the index..."};
constexpr Phrase loadingPercent{"正在加载索引 {}%…", "Loading the index, {}%..."};
constexpr Phrase notReadyAfterWait{"索引还没准备好（等了 {} 秒）；稍后再试，或用 --wait 60s 多等一会儿",
    "The index is not ready yet (waited {} s); try again later, or wait longer with "
    "--wait 60s"};
constexpr Phrase hostTooOld{"这个版本的 Quillet 不认 {}：请把 Quillet 更新到最新版",
    "This Quillet does not understand {}: update Quillet to the latest version"};

Value emptyArguments()
{
    return Value(json::Object{});
}

} // namespace

int readingPercent(const Value& index)
{
    const Value& volumes = index.get("volumes");
    if (volumes.kind() != json::Kind::Array)
        return -1;
    double sum = 0;
    int count = 0;
    for (const Value& volume : volumes.asArray()) {
        // Only volumes being read count: with percents 40 and 61 and a third volume not being
        // read, the sum is 101 over 2, and 50.5 rounds to 51.
        if (volume.get("reading").kind() == json::Kind::Bool && volume.get("reading").asBool()
            && volume.get("percent").kind() == json::Kind::Number) {
            sum += volume.get("percent").asNumber();
            ++count;
        }
    }
    return count == 0 ? -1 : static_cast<int>(std::lround(sum / count));
}

IndexStatus readIndexStatus(const Value& status)
{
    const Value& index = status.get("index");
    IndexStatus result;
    result.ready = index.get("state").kind() == json::Kind::String && index.get("state").asString() == "ready";
    result.refreshing = index.get("refreshing").asBool(false);
    result.percent = readingPercent(index);
    return result;
}

Result<Value> runTool(Context& ctx, HostConnection& connection, std::string_view name, const Value& arguments,
    bool checkIndex, std::string_view subject, std::string* errorCode, const ItemSink* items)
{
    Session& s = *connection.session;
    std::int64_t id = 0;
    if (!checkIndex) {
        id = s.callTool(name, arguments);
    } else {
        // Both calls go out before either answer is read, so with a ready index the tool request
        // does not wait for the status.
        std::int64_t statusId = s.callTool("index_status", emptyArguments());
        id = s.callTool(name, arguments);
        auto status = s.toolResult(statusId);
        if (!status)
            return status.error();
        // A status that is itself a tool error skips the check, and the answer to the first call
        // stands.
        if (!status->isError) {
            IndexStatus index = readIndexStatus(status->structured);
            if (index.ready && index.refreshing) {
                printNote(ctx, text(catchingUp));
            } else if (!index.ready) {
                // This call was sent while the index was unready, so its answer is given up and
                // the tool is called anew after the wait.
                s.abandon(id);
                if (auto error = waitForIndex(ctx, s, index))
                    return *error;
                id = s.callTool(name, arguments);
            }
        }
    }
    auto answer = s.toolResult(id, items);
    if (!answer)
        return answer.error();
    if (answer->isError) {
        if (errorCode)
            *errorCode = answer->code;
        return toolErrorMessage(name, answer->code, answer->setting, answer->text, subject);
    }
    return answer->structured;
}

std::optional<Error> waitForIndex(Context& ctx, Session& s, IndexStatus status)
{
    if (ctx.waitMs <= 0)
        return Error{Exit::IndexNotReady, std::string(text(notReadyNoWait))};
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(ctx.waitMs);
    int shown = -1;
    for (;;) {
        // The percent shown never falls: 40 followed by 35 still shows 40, and -1 keeps the text
        // without a percent until a number is known.
        shown = std::max(shown, status.percent);
        showProgress(ctx, shown < 0 ? std::string(text(loading)) : formatText(loadingPercent, shown));
        const auto now = clock::now();
        if (now >= deadline) {
            clearProgress(ctx);
            // Rounds up to whole seconds: 1500 ms is reported as 2.
            return Error{Exit::IndexNotReady, formatText(notReadyAfterWait, (ctx.waitMs + 999) / 1000)};
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // Sleeps at most 250 ms between polls, less near the deadline: with 90 ms left it sleeps
        // 90, then asks for the status once more before giving up.
        if (!sleepUnlessInterrupted(std::min<std::int64_t>(left, 250))) {
            clearProgress(ctx);
            return Error{Exit::Interrupted, {}};
        }
        auto answer = s.call("index_status", emptyArguments());
        if (!answer) {
            clearProgress(ctx);
            return answer.error();
        }
        // A tool error counts as not ready with unknown percent and polling goes on, whereas a
        // failed call ends the wait.
        status = answer->isError ? IndexStatus{} : readIndexStatus(answer->structured);
        if (status.ready) {
            clearProgress(ctx);
            return std::nullopt;
        }
    }
}

bool hostHasCliCapability(HostConnection& connection)
{
    if (envPresent("QX_TEST_ASSUME_CLI"))
        return true;
    // A failed query reads as no capability here; requireCliFeature returns that error instead.
    auto allowed = connection.session->hostAllowsCli();
    return allowed && allowed.value();
}

std::optional<Error> requireCliFeature(HostConnection& connection, std::string_view feature)
{
    if (envPresent("QX_TEST_ASSUME_CLI"))
        return std::nullopt;
    auto allowed = connection.session->hostAllowsCli();
    if (!allowed)
        return allowed.error();
    if (allowed.value())
        return std::nullopt;
    return Error{Exit::Failed, formatText(hostTooOld, feature)};
}

} // namespace qx::cli
