/*
 * Reports on the host from three entry points. cmdStatus probes for the host and asks it for
 * index_status, and its exit code tells whether the index is ready. versionReport and
 * welcomeScreen write their own text first, try one connection and end with Ok whatever comes of
 * it. Each declares the client before the Session, which holds a reference to it and so must be
 * destroyed first, and shortens the wait before the first request.
 */
#include "cli/status.h"

#include "cli/commands.h"
#include "cli/context.h"
#include "cli/help_text.h"
#include "cli/host_connection.h"
#include "cli/host_tool.h"
#include "cli/result_output.h"
#include "cli/text_measure.h"

namespace qx::cli {

namespace json = plugin::json;

namespace {

constexpr Phrase running{"Quillet {}：在运行", "Quillet {}: running"};
constexpr Phrase indexReady{"索引：就绪，{} 项", "Index: ready, {} items"};
constexpr Phrase indexLoadingPercent{"索引：正在加载，{}%", "Index: loading, {}%"};
constexpr Phrase indexLoading{"索引：正在加载", "Index: loading"};
constexpr Phrase indexCatchingUp{"（正在追最近的改动）", " (catching up with recent changes)"};
constexpr Phrase contentOn{"内容索引：开，{} 个文件", "Content index: on, {} files"};
constexpr Phrase contentPending{"（还有 {} 个待读）", " ({} waiting)"};
constexpr Phrase contentOff{"内容索引：关", "Content index: off"};
constexpr Phrase clipboardNotKept{"剪贴板历史：Quillet 没有记录（设置 → 剪贴板 → “记录剪贴板历史”）",
    "Clipboard history: Quillet is not keeping one (Settings > Clipboard > \"Keep a clipboard history\")"};
constexpr Phrase clipboardReadable{
    "剪贴板历史：命令行和 AI 可以读", "Clipboard history: the command line and AI may read it"};
constexpr Phrase clipboardKept{
    "剪贴板历史：不给命令行和 AI 读", "Clipboard history: kept from the command line and AI"};
constexpr Phrase welcomeReady{
    "Quillet {} 在运行，索引就绪（{} 项）。", "Quillet {} is running; its index is ready ({} items)."};
constexpr Phrase welcomeLoading{"Quillet {} 在运行，索引还在加载。", "Quillet {} is running; its index is loading."};
constexpr Phrase hostVersion{"Quillet {}", "Quillet {}"};
constexpr Phrase notRunning{
    "Quillet 没在运行（用 qx 搜索时会启动它）", "Quillet is not running (qx starts it when you search)"};
// Session waits 120000 ms by default, too long for a question about state. This makes it 10000,
// unless testTimeoutMs is set, which wins. It has to run before the first call to have an effect
// on it.
void shortenAnswerWait(Context&, Session& session)
{
    session.answerTimeoutMs = session.testTimeoutMs != 0 ? session.testTimeoutMs : 10000;
}

std::string grouped(const Value& number)
{
    return groupDigits(number.asInt());
}

bool isReady(const Value& status)
{
    // The kind is checked before the text is compared, so a state that is no string counts as not
    // ready.
    const Value& state = status.get("index").get("state");
    return state.kind() == json::Kind::String && state.asString() == "ready";
}

void writeLine(Context& ctx, std::string_view line)
{
    ctx.out.write(line);
    ctx.out.newline();
}

} // namespace

Outcome cmdStatus(Context& ctx)
{
    const bool asJson = ctx.args.has(OptionId::Json);
    pipe::LineClient client;
    auto connected = probeHost(client, connectOptions(ctx), ctx.launcher);
    if (!connected)
        return connected.error();
    // The probe has three results: an error, false for no connection, and true with the client
    // connected.
    if (!connected.value()) {
        Error e = notConnectedError(ctx);
        // A script that asked for JSON still gets an object to parse, and the error is returned as
        // well, so the exit code is the same in both forms. The launcher is asked separately for
        // "running", which can therefore differ from "connected".
        if (asJson)
            writeJsonLine(ctx.out,
                Value(json::Object{{"connected", Value(false)}, {"running", Value(ctx.launcher.isRunning())}}));
        return e;
    }
    Session session(client);
    shortenAnswerWait(ctx, session);
    auto answer = session.call("index_status", Value(json::Object{}));
    // Failure comes in two layers: the call gave no answer at all, or the tool answered with an
    // error of its own, which needs translating into a message and exit code.
    if (!answer)
        return answer.error();
    if (answer->isError)
        return toolErrorMessage("index_status", answer->code, answer->setting, answer->text, "");
    const Value& status = answer->structured;
    const bool ready = isReady(status);
    if (asJson) {
        // The host's structured answer goes out as a whole; readiness is still told by the exit
        // code.
        writeJsonLine(ctx.out, status);
        return ready ? Exit::Ok : Exit::IndexNotReady;
    }
    writeLine(ctx, formatText(running, status.get("version").asString()));

    const Value& index = status.get("index");
    std::string line;
    if (ready) {
        line = formatText(indexReady, grouped(index.get("items")));
    } else {
        int percent = readingPercent(index);
        // A negative percent selects the phrase without a figure.
        line = percent < 0 ? std::string(text(indexLoading)) : formatText(indexLoadingPercent, percent);
    }
    // Checked apart from readiness, so the suffix can follow a loading line as well as a ready
    // one.
    if (index.get("refreshing").asBool(false))
        line += text(indexCatchingUp);
    writeLine(ctx, line);

    const Value& content = status.get("content_index");
    if (content.get("enabled").asBool(false)) {
        line = formatText(contentOn, grouped(content.get("files")));
        const Value& pending = content.get("pending");
        // The waiting count is left out when it is zero or no number.
        if (pending.kind() == json::Kind::Number && pending.asInt() > 0)
            line += formatText(contentPending, grouped(pending));
    } else {
        line = std::string(text(contentOff));
    }
    writeLine(ctx, line);

    const Value& ai = status.get("ai");
    const Value& history = ai.get("clipboard_history");
    // "Not keeping one" needs an explicit false. If the field is true or of another kind, the
    // permission alone decides, and its default of false reads as kept from the command line.
    if (history.kind() == json::Kind::Bool && !history.asBool())
        writeLine(ctx, text(clipboardNotKept));
    else
        writeLine(ctx, text(ai.get("clipboard_allowed").asBool(false) ? clipboardReadable : clipboardKept));
    return ready ? Exit::Ok : Exit::IndexNotReady;
}

Outcome versionReport(Context& ctx)
{
    // Written before the connection is tried, so it appears with or without a host.
    writeLine(ctx, "qx 0.88.0");
    pipe::LineClient client;
    if (!connectOnce(client, connectOptions(ctx)))
        return Exit::Ok;
    Session session(client);
    shortenAnswerWait(ctx, session);
    auto version = session.checkInitialize();
    // A failed or empty answer only drops the host's line.
    if (version && !version.value().empty())
        writeLine(ctx, formatText(hostVersion, version.value()));
    return Exit::Ok;
}

Outcome welcomeScreen(Context& ctx)
{
    writeLine(ctx, quickStartText());
    pipe::LineClient client;
    if (!connectOnce(client, connectOptions(ctx))) {
        ctx.out.writeStyled(notConnectedError(ctx).message, 2);
        ctx.out.newline();
        return Exit::Ok;
    }
    Session session(client);
    shortenAnswerWait(ctx, session);
    auto answer = session.call("index_status", Value(json::Object{}));
    // The quick start text is already out, so a failing host costs just the last line.
    if (!answer || answer->isError)
        return Exit::Ok;
    const Value& status = answer->structured;
    const std::string version = status.get("version").asString();
    // The item count is read only for a ready index; the loading phrase takes the version alone.
    ctx.out.writeStyled(isReady(status) ? formatText(welcomeReady, version, grouped(status.get("index").get("items")))
                                        : formatText(welcomeLoading, version),
        2);
    ctx.out.newline();
    return Exit::Ok;
}

} // namespace qx::cli
