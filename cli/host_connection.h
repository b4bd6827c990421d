#pragma once

#include "cli/launcher.h"
#include "cli/line_client.h"
#include "cli/outcome.h"
#include "cli/session.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// One connect flow for every command that needs the host: open its pipe, or
// find out why there is none, start it when allowed and wait for it.
namespace qx::cli {

struct Context;

struct ConnectOptions {
    std::string pipeName;
    bool mcpEnabled = false;
    bool mayStart = true;
    std::uint32_t startingBudgetMs = 12000;
    std::uint32_t connectBudgetMs = 2000;
    std::uint32_t freshStartBudgetMs = 8000;
    std::string startingMutexName;
    std::function<void(std::string_view)> notice;
};

struct HostConnection {
    pipe::LineClient client;
    // Made after the pipe opened; goes before the client.
    std::unique_ptr<Session> session;
};

ConnectOptions connectOptions(Context& ctx);
// Why the host's pipe did not open: its settings, a host without a pipe, or no host.
Error notConnectedError(Context& ctx);
Result<std::unique_ptr<HostConnection>> openSession(Context& ctx);
std::optional<Error> connect(pipe::LineClient& client, const ConnectOptions& options, const Launcher& launcher);
Result<bool> probeHost(pipe::LineClient& client, const ConnectOptions& options, const Launcher& launcher);
bool connectOnce(pipe::LineClient& client, const ConnectOptions& options);

enum class PipeWait { Connected = 0, TimedOut = 1, Interrupted = 2 };
PipeWait waitForPipe(pipe::LineClient& client, const ConnectOptions& options, std::uint32_t budgetMs);
PipeWait waitBudget(pipe::LineClient& client, const ConnectOptions& options, const Launcher& launcher);

} // namespace qx::cli
