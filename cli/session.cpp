/*
 * Speaks JSON-RPC with the host over a pipe, one message per line, and turns the host's errors
 * into messages and exit codes for the user. Requests gather in `outbox_` and leave together at
 * the next flush, which waiting for an answer does first. Answers may come in any order: the wait
 * returns the one asked for and keeps others in `stash_` until their turn. A tool's result is read
 * only after the answer to initialize has been checked. Ctrl+C enters through a hook that cancels
 * the open calls and the pipe's reads; `lock_` guards the list of open calls it shares with the
 * normal path.
 */
#include "cli/session.h"

#include "cli/environment.h"
#include "cli/interrupt.h"
#include "cli/phrase.h"

#include <cstdlib>

namespace qx::cli {

namespace json = plugin::json;

namespace {

constexpr Phrase connectionBroke{"和 Quillet 的连接断了", "The connection to Quillet broke"};
// The number is whole seconds, rounded up by waitAnswer.
constexpr Phrase hostSilent{"Quillet {} 秒没有回答（它可能卡住了）；稍后再试",
    "Quillet has not answered for {} seconds (it may be stuck); try again in a moment"};
constexpr Phrase hostAnswered{"Quillet 回答：{}", "Quillet answered: {}"};
constexpr Phrase noResult{"Quillet 的回答里没有结果", "Quillet's answer has no result in it"};

constexpr Phrase notInIndex{"这个文件夹不在索引里（不存在、被排除，或所在的盘没有索引）：{}",
    "This folder is not in the index (it does not exist, is excluded, or is on a drive that "
    "is not indexed): {}"};
constexpr Phrase cannotBeSeen{"看不到这个路径（不存在、没有权限，或在不让 AI 看到的文件夹里）：{}",
    "This path cannot be seen (it does not exist, may not be read, or is in a folder kept "
    "from AI): {}"};
constexpr Phrase noClipboardHistory{"Quillet 没有记录剪贴板历史：在 设置 → 剪贴板 里打开“记录剪贴板历史”",
    "Quillet is not keeping a clipboard history: turn on \"Keep a clipboard history\" in Settings > Clipboard"};
constexpr Phrase clipboardClosed{"剪贴板历史没有对命令行和 AI 开放：在 设置 → AI 助手 里打开“允许 AI 读取剪贴板历史”",
    "The clipboard history is not open to the command line and AI: turn on \"Allow AI to "
    "read the clipboard history\" in Settings > AI assistants"};
constexpr Phrase turnedOff{"Quillet 的设置里关着它（设置 → AI 助手）：{}",
    "It is turned off in Quillet's settings (Settings > AI assistants): {}"};
constexpr Phrase tooLarge{"Quillet 的回答太大，一次传不过来（最多 16 MB）：用 -n 少要一些，或把查询写细一点",
    "Quillet's answer is too large to send (16 MB at most): ask for fewer with -n, or narrow the "
    "query"};
constexpr Phrase unknownTool{"这个版本的 Quillet 没有 {}；请更新 Quillet", "This Quillet has no {}; update it"};
constexpr Phrase isAFile{"这是文件，不是文件夹：{}", "This is a file, not a folder: {}"};
constexpr Phrase isAFolder{"这是文件夹，用 qx ls 列出它：{}", "This is a folder; list it with qx ls: {}"};
constexpr Phrase contentSearchOff{"Quillet 的文件内容搜索关着：在 设置 → 搜索范围 → 文件内容 里打开",
    "Content search is off in Quillet: turn it on in Settings > Search scope > File contents"};
constexpr Phrase notReadable{
    "这不是 Quillet 能读的文本文件或文档：{}", "This is not a text file or a document Quillet can read: {}"};
constexpr Phrase tooBig{"文件超过了 Quillet 对这类文件的大小上限（设置 → 搜索范围 → 文件内容）：{}",
    "The file is larger than Quillet's size limit for its kind (Settings > Search scope > File "
    "contents): {}"};
constexpr Phrase cloudFile{"这是云端文件，不在这台电脑上，读它会先下载；先打开它下载下来：{}",
    "This is a cloud file that is not on this PC; open it first to download it: {}"};
constexpr Phrase couldNotRead{
    "读不了这个文件（被占用、没有权限或已损坏）：{}", "The file could not be read (in use, no access, or damaged): {}"};

// Asked before an id is read as an integer, so that a missing, null or text id is not taken for a
// real one.
bool isNumber(const Value& v)
{
    return v.kind() == json::Kind::Number;
}

bool asciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The path a host message names after its first ": " (a drive path, a UNC
// path or, here, an absolute POSIX path); empty when it names none.
std::string pathInMessage(std::string_view message)
{
    // A drive's own colon does not match, because a backslash and not a space follows it. From
    // "There is no such file: C:\a.txt." the text after the separator is "C:\a.txt.", and the
    // result is "C:\a.txt".
    std::size_t colon = message.find(": ");
    if (colon == std::string_view::npos)
        return {};
    std::string_view path = message.substr(colon + 2);
    // The sentence's full stop is not part of the path. A name that really ends in a dot or space
    // loses it too.
    while (!path.empty() && (path.back() == '.' || path.back() == ' '))
        path.remove_suffix(1);
    // Text that has none of these three forms is not taken for a path, so the caller falls back to
    // its own subject. "C:" is enough for a drive, but a lone "/" is not enough for a POSIX path.
    bool drive = path.size() > 1 && path[1] == ':' && asciiLetter(path[0]);
    bool unc = path.size() > 2 && path.starts_with("\\\\");
    bool posix = path.size() > 1 && path[0] == '/';
    return drive || unc || posix ? std::string(path) : std::string();
}

// The current line of the pipe as a JSON text, read as the reader needs it.
class LineSource final : public json::Source {
public:
    LineSource(pipe::LineClient& client, int timeoutMs)
        : client_(client)
        , timeoutMs_(timeoutMs)
    {
    }

    // Gives the bytes of the line that are held and not yet dropped. Whether the line is complete
    // is left to advance.
    std::string_view window() const override
    {
        bool complete = false;
        return client_.lineSoFar(complete);
    }

    // Drops what the parser has used before reading more, so a long answer does not pile up here.
    // Returns false at the end of the line as well as after a failure; finishLine tells the two
    // apart.
    bool advance(std::size_t consumed) override
    {
        client_.dropLineBytes(consumed);
        bool complete = false;
        client_.lineSoFar(complete);
        if (complete || failed_)
            return false;
        if (!client_.readMore(timeoutMs_)) {
            // Remembered, so that neither advance nor finishLine tries the pipe again after a
            // failed read.
            failed_ = true;
            return false;
        }
        return true;
    }

    // Drops the rest of the line; false when the pipe failed first.
    bool finishLine()
    {
        for (;;) {
            if (failed_)
                return false;
            bool complete = false;
            std::string_view rest = client_.lineSoFar(complete);
            if (complete) {
                // Reached only when the line is complete; the next message can then be read from
                // its own start.
                client_.endLine();
                return true;
            }
            client_.dropLineBytes(rest.size());
            // A failure is not returned here but at the top of the next round.
            if (!client_.readMore(timeoutMs_))
                failed_ = true;
        }
    }

private:
    pipe::LineClient& client_;
    int timeoutMs_;
    bool failed_ = false;
};

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

// The newline is what ends a message on the pipe, so two requests can stand one after another in
// the same buffer.
std::string makeRequest(std::int64_t id, std::string_view method, const Value& params)
{
    json::Object message{
        {"id", Value(id)}, {"jsonrpc", Value("2.0")}, {"method", Value(std::string(method))}, {"params", params}};
    std::string line = json::dump(Value(std::move(message)));
    line += '\n';
    return line;
}

// Has no id, so by JSON-RPC the host sends no answer to it. Null params leave the member out
// altogether.
std::string makeNotification(std::string_view method, const Value& params)
{
    json::Object message{{"jsonrpc", Value("2.0")}, {"method", Value(std::string(method))}};
    if (!params.isNull())
        message.emplace("params", params);
    std::string line = json::dump(Value(std::move(message)));
    line += '\n';
    return line;
}

// Tries the error code first and then falls back to phrases in the host's English message, for
// errors that carry no code. The order of the tests matters: narrow phrases stand before wide
// ones. `subject` is what the user asked about and fills in when the message names no path.
Error toolErrorMessage(std::string_view tool, std::string_view code, std::string_view setting, std::string_view message,
    std::string_view subject)
{
    std::string path = pathInMessage(message);
    if (path.empty())
        path = subject;
    const bool clipboardTool = tool == "clipboard_history" || tool == "clipboard_get";
    // Worked out here but used only near the end, after the more exact cases have had their
    // chance.
    const bool off = contains(message, "turned off") || contains(message, "is off:");
    if (code == "not_found")
        return {Exit::NotVisible, formatText(contains(message, "not in the index") ? notInIndex : cannotBeSeen, path)};
    if (code == "off" && clipboardTool) {
        // The setting's name decides when the host gives one; the message text is searched only
        // when it is empty.
        if (setting == "clipboard_history" || (setting.empty() && contains(message, "not keeping a clipboard history")))
            return {Exit::NotAllowed, std::string(text(noClipboardHistory))};
        return {Exit::NotAllowed, std::string(text(clipboardClosed))};
    }
    if (code == "off")
        return {Exit::NotAllowed, formatText(turnedOff, tool)};
    if (code == "too_large")
        return {Exit::Failed, std::string(text(tooLarge))};
    // A missing clipboard_history tool is reported as the history not being kept, with its own
    // exit code. Any other unknown tool gets the advice to update.
    if (contains(message, "Unknown tool")) {
        if (tool == "clipboard_history")
            return {Exit::NotAllowed, std::string(text(noClipboardHistory))};
        return {Exit::Failed, formatText(unknownTool, tool)};
    }
    if (contains(message, "There is no such file") || contains(message, "not visible to AI"))
        return {Exit::NotVisible, formatText(cannotBeSeen, path)};
    if (contains(message, "is not in the index"))
        return {Exit::NotVisible, formatText(notInIndex, path)};
    if (contains(message, "is a file, not a folder"))
        return {Exit::Usage, formatText(isAFile, path)};
    if (contains(message, "This is a folder"))
        return {Exit::Usage, formatText(isAFolder, path)};
    // Must stay above the general test of `off`: this message contains "turned off" as well and
    // would otherwise be reported as a tool switched off in the AI settings.
    if (contains(message, "content search is turned off"))
        return {Exit::Failed, std::string(text(contentSearchOff))};
    if (clipboardTool && contains(message, "not keeping a clipboard history"))
        return {Exit::NotAllowed, std::string(text(noClipboardHistory))};
    if (off && clipboardTool)
        return {Exit::NotAllowed, std::string(text(clipboardClosed))};
    if (off)
        return {Exit::NotAllowed, formatText(turnedOff, tool)};
    if (contains(message, "not a text file or a document"))
        return {Exit::Failed, formatText(notReadable, path)};
    if (contains(message, "larger than"))
        return {Exit::Failed, formatText(tooBig, path)};
    if (contains(message, "cloud file"))
        return {Exit::Failed, formatText(cloudFile, path)};
    if (contains(message, "could not be read"))
        return {Exit::Failed, formatText(couldNotRead, path)};
    // A message that matches nothing above is shown to the user in the host's own words.
    return {Exit::Failed, formatText(hostAnswered, message)};
}

// Only queues the opening messages; nothing is written until the first flush. The initialized
// notification follows the initialize request at once, without waiting for its answer, so the
// first tool call can go out in the same write.
Session::Session(pipe::LineClient& client)
    : client_(client)
{
    initializeId_ = nextId_++;
    json::Object params{{"capabilities", Value(json::Object{})},
        {"clientInfo", Value(json::Object{{"name", Value("qx")}, {"version", Value("0.88.0")}})},
        {"protocolVersion", Value("2025-11-25")}};
    outbox_ = makeRequest(initializeId_, "initialize", Value(std::move(params)));
    outbox_ += makeNotification("notifications/initialized", Value());
    std::string idle = envValue("QX_TEST_IDLE_MS");
    if (!idle.empty()) {
        long ms = std::strtol(idle.c_str(), nullptr, 10);
        // Keeps the value within 1 and the largest int. Text that is no number reads as 0 and
        // becomes 1 ms; 9999999999 becomes 2147483647.
        ms = std::max(1L, std::min(ms, 2147483647L));
        answerTimeoutMs = testTimeoutMs = static_cast<int>(ms);
    }
    // The hook holds a pointer to this session, so the destructor must clear it before the object
    // goes away.
    setInterruptHook([this] { cancelPending(); });
}

Session::~Session()
{
    clearInterruptHook();
}

// Queues the call and returns its id at once; the caller hands the id to toolResult or abandon.
// Several calls can be queued before the first wait and then share one write.
std::int64_t Session::callTool(std::string_view name, const Value& arguments)
{
    std::int64_t id = nextId_++;
    outbox_ += makeRequest(
        id, "tools/call", Value(json::Object{{"arguments", arguments}, {"name", Value(std::string(name))}}));
    // `pending_` is also read by cancelPending, so it is changed under the lock.
    std::lock_guard guard(lock_);
    pending_.insert(id);
    return id;
}

// Empties the outbox even when the write fails, so the same messages are never sent a second time.
// An empty outbox counts as success.
bool Session::flush()
{
    if (outbox_.empty())
        return true;
    bool ok = client_.write(outbox_);
    outbox_.clear();
    return ok;
}

// Reads one line, which need not be the awaited answer. Without `items` the whole line is read and
// then parsed; with it the line is parsed as it arrives and items are handed out on the way. False
// means that the pipe failed, while a line that is no valid JSON still returns true.
bool Session::readMessage(std::optional<Value>& message, std::int64_t awaited, const ItemSink* items)
{
    if (!items) {
        std::string line;
        if (!client_.readLine(line, answerTimeoutMs))
            return false;
        message = json::parse(line);
        return true;
    }
    LineSource source(client_, answerTimeoutMs);
    // Items go out as they arrive only in the awaited answer that is no error.
    std::optional<std::int64_t> lineId;
    bool error = false;
    json::ElementTap tap;
    tap.path = {"result", "structuredContent", "items"};
    // The text content repeats the items; only an error answer's short text is read.
    tap.shortPath = {"result", "content", "text"};
    tap.shortLength = 65536;
    // Watches the members as they go by: the id and a JSON-RPC error at the top level, and a
    // tool's own isError one level down. What it finds decides whether `take` accepts items.
    tap.member = [&](std::size_t depth, std::string_view key, const Value& value) {
        if (depth == 0 && key == "id" && isNumber(value))
            lineId = value.asInt();
        else if ((depth == 0 && key == "error") || (depth == 1 && key == "isError" && value.asBool(false)))
            error = true;
    };
    tap.take = [&](Value& item) {
        // An id not seen yet also differs from the awaited one, so items that come before the id
        // are refused here, just like those of another call's answer.
        if (lineId != awaited || error)
            return false;
        (*items)(item);
        return true;
    };
    message = json::parse(source, nullptr, &tap);
    // Runs even when the parser stopped early, because leftover bytes of this line would otherwise
    // be read as the start of the next message.
    return source.finishLine();
}

// Returns the whole message with this id, be it a result or an error. With calls 2 and 3 open and
// 3 awaited, an answer to 2 that comes first goes to the stash, and a later wait for 2 returns it
// without reading the pipe. An answer taken from the stash is returned without calling `items`.
Result<Value> Session::waitAnswer(std::int64_t id, const ItemSink* items)
{
    if (!flush())
        return Error{interrupted() ? Exit::Interrupted : Exit::Failed, std::string(text(connectionBroke))};
    if (auto kept = stash_.find(id); kept != stash_.end()) {
        Value message = std::move(kept->second);
        stash_.erase(kept);
        return message;
    }
    for (;;) {
        if (interrupted())
            return Error{Exit::Interrupted, {}};
        std::optional<Value> message;
        if (!readMessage(message, id, items)) {
            // Ctrl+C cancels the pipe's reads, so it shows up here as a failed read. It has to be
            // tested before the timeout and the broken connection, or the user would see a false
            // error.
            if (interrupted())
                return Error{Exit::Interrupted, {}};
            if (client_.timedOut())
                return Error{
                    // Rounds up to whole seconds: 1500 ms gives 2 and 1 ms gives 1, never 0. The
                    // wider type keeps the addition from overflowing at the largest timeout.
                    Exit::Failed, formatText(hostSilent, (static_cast<std::int64_t>(answerTimeoutMs) + 999) / 1000)};
            return Error{Exit::Failed, std::string(text(connectionBroke))};
        }
        // A line that is no JSON object is skipped and the wait goes on.
        if (!message || message->kind() != json::Kind::Object)
            continue;
        // An error without a numeric id cannot be matched to any call, so it ends the wait instead
        // of leaving it to time out.
        const Value& messageId = message->get("id");
        if (message->contains("error") && !isNumber(messageId))
            return Error{Exit::Failed, formatText(hostAnswered, message->get("error").get("message").asString())};
        // The host's own notifications carry no id and are passed over.
        if (!isNumber(messageId))
            continue;
        const std::int64_t t = messageId.asInt();
        {
            // The call is answered, so a later Ctrl+C must not send a cancellation for it.
            std::lock_guard guard(lock_);
            pending_.erase(t);
        }
        if (t == id)
            return std::move(*message);
        // Answers to abandoned calls are dropped, as nobody will ask for them. If an id is
        // answered twice, emplace keeps the first.
        if (!abandoned_.contains(t))
            stash_.emplace(t, std::move(*message));
    }
}

// Waits for the answer to initialize at most once. An id of 0 marks it as taken, and later calls
// return the stored version.
Result<std::string> Session::checkInitialize()
{
    if (initializeId_ == 0)
        return serverVersion_;
    auto answer = waitAnswer(initializeId_);
    initializeId_ = 0;
    if (!answer)
        return answer.error();
    if (answer->contains("error"))
        return Error{Exit::Failed, formatText(hostAnswered, answer->get("error").get("message").asString())};
    const Value& result = answer->get("result");
    serverVersion_ = result.get("serverInfo").get("version").asString();
    const Value& cli = result.get("capabilities").get("experimental").get("quillet").get("cli");
    // The command line is allowed only by a number of 1 or more; a missing value or another type
    // means no.
    cliAllowed_ = isNumber(cli) && cli.asInt() >= 1;
    return serverVersion_;
}

Result<bool> Session::hostAllowsCli()
{
    if (initializeId_ != 0) {
        auto checked = checkInitialize();
        if (!checked)
            return checked.error();
    }
    return cliAllowed_;
}

// Separates two kinds of failure: trouble with the connection or the form of the answer comes back
// as an Error, while a refusal by the host or tool comes back as a ToolResult with isError set.
Result<ToolResult> Session::toolResult(std::int64_t id, const ItemSink* items)
{
    if (initializeId_ != 0) {
        auto checked = checkInitialize();
        if (!checked)
            return checked.error();
    }
    auto answer = waitAnswer(id, items);
    if (!answer)
        return answer.error();
    ToolResult tool;
    // A JSON-RPC error has only a message here, so `code` and `setting` stay empty and
    // toolErrorMessage has to go by the text.
    if (answer->contains("error")) {
        tool.isError = true;
        tool.text = answer->get("error").get("message").asString();
        return tool;
    }
    const Value& r = answer->get("result");
    tool.isError = r.get("isError").asBool(false);
    if (tool.isError) {
        tool.code = r.get("structuredContent").get("error").asString();
        tool.setting = r.get("structuredContent").get("setting").asString();
        if (r.get("content").kind() == json::Kind::Array) {
            // Only the first text entry is taken; later ones are ignored.
            for (const Value& item : r.get("content").asArray()) {
                if (item.get("type").asString() == "text") {
                    tool.text = item.get("text").asString();
                    break;
                }
            }
        }
        return tool;
    }
    // A success must carry an object, even when it found nothing; anything else is reported as an
    // answer without a result.
    if (r.get("structuredContent").kind() != json::Kind::Object)
        return Error{Exit::Failed, std::string(text(noResult))};
    tool.structured = r.get("structuredContent");
    return tool;
}

Result<ToolResult> Session::call(std::string_view name, const Value& arguments)
{
    return toolResult(callTool(name, arguments));
}

// Tells the host that an answer is no longer wanted. An id that is not pending has been answered
// already or was never called, and nothing is sent for it.
void Session::abandon(std::int64_t id)
{
    {
        std::lock_guard guard(lock_);
        if (pending_.erase(id) == 0)
            return;
    }
    // From here on waitAnswer drops a late answer to this id instead of stashing it.
    abandoned_.insert(id);
    stash_.erase(id);
    outbox_ += makeNotification(
        "notifications/cancelled", Value(json::Object{{"reason", Value("Not needed")}, {"requestId", Value(id)}}));
    flush();
}

// Runs from the interrupt hook and writes straight to the client, because `outbox_` is not under
// the lock. Only ids from callTool are in `pending_`, so initialize is never cancelled.
void Session::cancelPending()
{
    std::string lines;
    {
        std::lock_guard guard(lock_);
        // The cancellations go out once; a further Ctrl+C only cancels the pipe's reads again.
        if (!cancelled_) {
            cancelled_ = true;
            for (std::int64_t id : pending_)
                lines += makeNotification("notifications/cancelled",
                    Value(json::Object{{"reason", Value("Interrupted (Ctrl+C)")}, {"requestId", Value(id)}}));
        }
    }
    // Written after the lock is released, so a slow pipe does not hold up a thread that needs
    // `pending_`.
    if (!lines.empty())
        client_.write(lines);
    // Comes after the write, so the host is told before the waiting read is broken off and
    // waitAnswer returns.
    client_.cancelIo();
}

} // namespace qx::cli
