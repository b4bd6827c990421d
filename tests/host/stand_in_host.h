#pragma once

#include "plugin-sdk/json/value.h"
#include "tests/host/plugin_process.h"

#include <atomic>
#include <memory>

namespace qx::testhost {

namespace json = qx::plugin::json;

// The host's answer to one "quillet/tool" call.
struct ToolAnswer {
    json::Value result = json::Value(json::Object{});
    bool failed = false;
    int code = 0;
    std::string message;
    std::chrono::milliseconds delay{0}; // slow: the answer goes out this late
    bool silent = false; // never answered

    static ToolAnswer ok(json::Value result)
    {
        ToolAnswer answer;
        answer.result = std::move(result);
        return answer;
    }
    static ToolAnswer error(int code, std::string message)
    {
        ToolAnswer answer;
        answer.result = json::Value();
        answer.failed = true;
        answer.code = code;
        answer.message = std::move(message);
        return answer;
    }
};

// A stand-in for the host program: starts a plug-in (PluginProcess), speaks
// the plug-in protocol with it, answers its "quillet/tool" calls from a
// scripted table (a tool not in it fails with -32601 "Unknown tool") and can
// misbehave on purpose: slow or silent tool answers, malformed lines,
// closing its ends of the pipes early.
class StandInHost {
public:
    explicit StandInHost(PluginProcess::Options options);
    ~StandInHost();

    // Options for a launcher in the build's bin folder, started with
    // QX_APP_DIR set to `hostFolder`.
    static PluginProcess::Options launcher(
        const std::string& program, const std::string& hostFolder, std::vector<std::string> arguments = {});

    PluginProcess& process() { return *process_; }

    // The scripted tool table.
    void answerTool(const std::string& name, ToolAnswer answer);
    // A tool whose answer is worked out from each call's arguments (on the reading thread).
    void handleTool(const std::string& name, std::function<ToolAnswer(const json::Value& arguments)> handler);
    // Every tool answer waits this long first (slow host).
    void setToolDelay(std::chrono::milliseconds delay);
    // Tool calls get no answer at all (silent host).
    void setSilent(bool silent);
    // The params ({name, arguments}) of every tool call so far.
    std::vector<json::Value> toolCalls() const;
    // Waits for a call of the tool `name`; returns its arguments.
    std::optional<json::Value> waitToolCall(const std::string& name, std::chrono::milliseconds timeout = 10s);
    // Waits until `count` calls of the tool `name` came; the arguments of all of them so far.
    std::vector<json::Value> waitToolCalls(
        const std::string& name, std::size_t count, std::chrono::milliseconds timeout = 10s);

    // Sends a message object as one line ("jsonrpc": "2.0" added).
    bool send(json::Object message);
    // How long a request waits for its answer by default: the plug-in answers
    // some requests only after building a window on its GUI thread, which takes
    // more than ten seconds on a loaded two-core machine.
    static constexpr std::chrono::milliseconds answerPatience = 30s;

    // Sends the request "initialize" and waits for its answer.
    std::optional<json::Value> initialize(json::Object params = {}, std::chrono::milliseconds timeout = answerPatience);
    // Sends a request with the next numeric id and waits for the response
    // with that id; other messages on the way stay for nextMessage.
    std::optional<json::Value> request(
        const std::string& method, json::Object params = {}, std::chrono::milliseconds timeout = answerPatience);
    bool notify(const std::string& method, json::Object params = {});

    // The next message from the plug-in (tool calls are answered, not
    // queued); lines that are not JSON objects are kept in malformed().
    std::optional<json::Value> nextMessage(std::chrono::milliseconds timeout = 10s);
    std::optional<json::Value> waitNotification(const std::string& method, std::chrono::milliseconds timeout = 10s);
    std::vector<std::string> malformed() const;

private:
    struct Outbox;
    bool interceptToolCall(const std::string& line);

    mutable std::mutex mutex_;
    std::condition_variable toolCalled_;
    std::map<std::string, ToolAnswer> tools_;
    std::map<std::string, std::function<ToolAnswer(const json::Value&)>> handlers_;
    std::vector<json::Value> toolCalls_;
    std::chrono::milliseconds toolDelay_{0};
    bool silent_ = false;
    std::deque<json::Value> stash_;
    std::vector<std::string> malformed_;
    std::int64_t nextId_ = 1;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<PluginProcess> process_;
};

} // namespace qx::testhost
