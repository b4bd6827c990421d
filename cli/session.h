#pragma once

#include "cli/line_client.h"
#include "cli/outcome.h"
#include "plugin-sdk/json/value.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The Model Context Protocol conversation with the host over its pipe.
namespace qx::cli {

using Value = plugin::json::Value;

std::string makeRequest(std::int64_t id, std::string_view method, const Value& params);
std::string makeNotification(std::string_view method, const Value& params);

struct ToolResult {
    bool isError = false;
    std::string code;
    std::string setting;
    std::string text;
    Value structured;
};

// The program's message and exit code for a tool answer with isError.
Error toolErrorMessage(std::string_view tool, std::string_view code, std::string_view setting, std::string_view message,
    std::string_view subject);

// Takes the elements of a tool answer's "items" array as they arrive.
using ItemSink = std::function<void(Value& item)>;

class Session {
public:
    explicit Session(pipe::LineClient& client);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::int64_t callTool(std::string_view name, const Value& arguments);
    // With `items`, the answer's items go to it as they arrive, and only the
    // items that arrived while another answer was awaited stay in the answer.
    Result<ToolResult> toolResult(std::int64_t id, const ItemSink* items = nullptr);
    Result<ToolResult> call(std::string_view name, const Value& arguments);
    Result<Value> waitAnswer(std::int64_t id, const ItemSink* items = nullptr);
    Result<std::string> checkInitialize();
    Result<bool> hostAllowsCli();
    void abandon(std::int64_t id);
    bool flush();
    // The Ctrl+C hook: cancels every pending request; from any thread.
    void cancelPending();

    int answerTimeoutMs = 120000;
    int testTimeoutMs = 0;

private:
    // One line of the host, parsed as it arrives when its items are wanted:
    // no value when it is no JSON text; false when the pipe failed.
    bool readMessage(std::optional<Value>& message, std::int64_t awaited, const ItemSink* items);

    pipe::LineClient& client_;
    std::string outbox_;
    std::int64_t nextId_ = 1;
    std::int64_t initializeId_ = 0;
    std::string serverVersion_;
    bool cliAllowed_ = false;
    std::map<std::int64_t, Value> stash_;
    std::set<std::int64_t> abandoned_;
    std::mutex lock_;
    std::set<std::int64_t> pending_;
    bool cancelled_ = false;
};

} // namespace qx::cli
