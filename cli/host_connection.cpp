/*
 * Connects qx to the running Quillet over its pipe and starts Quillet when it is not running and a
 * start is allowed. A first attempt decides the path: success ends it, a missing pipe leads on to
 * the setting, the process test and possibly a start, and other errors are reported at once.
 * Several qx processes coordinate through a named mutex, so that one starts the program while the
 * others wait. The waits are polling loops with a time budget that Ctrl+C can end.
 */
#include "cli/host_connection.h"

#include "cli/context.h"
#include "cli/environment.h"
#include "cli/interrupt.h"
#include "cli/notes.h"

#include "qx/platform/sync.h"

#include <chrono>

namespace qx::cli {

namespace {

constexpr Phrase cannotConnect{"连不上 Quillet：{}", "Cannot connect to Quillet: {}"};
constexpr Phrase connectionOff{
    "Quillet 没有让命令行连接：在 Quillet 的 设置 → AI 助手 里打开“允许 AI 助手和命令行连接”",
    "Quillet does not let the command line connect: turn on \"Allow AI assistants and the command line to connect\" "
    "in Quillet's Settings > AI assistants"};
constexpr Phrase runningButOff{
    "Quillet 在运行，但没有让命令行连接：在 设置 → AI 助手 里打开“允许 AI 助手和命令行连接”（已经开着的话，请把 "
    "Quillet 更新到最新版）",
    "Quillet is running but does not let the command line connect: turn on \"Allow AI assistants and the command "
    "line to connect\" in Settings > AI assistants (if it is on, update Quillet)"};
constexpr Phrase notStarted{
    "Quillet 没在运行（--no-start：没有启动它）", "Quillet is not running (--no-start: not started)"};
constexpr Phrase starting{"Quillet 没在运行，正在启动…", "Quillet is not running; starting it..."};
constexpr Phrase nothingToStart{
    "Quillet 没在运行，也没能启动它（没有能启动的 quillet.service 用户服务，也找不到它的开机自启项和 "
    "Quillet 程序）",
    "Quillet is not running and could not be started (no quillet.service user service started, and neither an "
    "autostart entry nor the Quillet program was found)"};
constexpr Phrase notStartedAsRoot{"Quillet 没在运行，也没能启动它（没有能启动的 quillet.service 用户服务，而以 root "
                                  "身份运行的 qx 不会自己启动 Quillet；请用你自己的账户运行 qx）",
    "Quillet is not running and could not be started (no quillet.service user service started, and qx running as "
    "root does not start Quillet itself; run qx as your own user)"};
constexpr Phrase programNotStarted{
    "Quillet 没在运行，启动 {} 也没有成功：{}", "Quillet is not running, and starting {} failed: {}"};
constexpr Phrase noAnswerAfterStart{"启动了 Quillet，但它 {} 秒内没有回应；稍后再试",
    "Started Quillet, but it did not answer within {} seconds; try again in a moment"};
constexpr Phrase notRunning{
    "Quillet 没在运行（用 qx 搜索时会启动它）", "Quillet is not running (qx starts it when you search)"};
constexpr Phrase waitingForStart{"Quillet 正在启动，等它准备好…", "Quillet is starting; waiting for it..."};

// Uses the steady clock, so a change of the system time neither shortens nor stretches a wait.
std::uint64_t elapsedMs(std::chrono::steady_clock::time_point since)
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// The message of a start that did not happen, naming what was looked for.
std::optional<Error> startFailure(const StartOutcome& outcome)
{
    // nullopt means that the start went ahead, not that Quillet answers yet; the caller still has
    // to wait for the pipe.
    switch (outcome.kind) {
    case StartOutcome::Kind::Started:
        return std::nullopt;
    case StartOutcome::Kind::Elevated:
        return Error{Exit::NotRunning, std::string(text(notStartedAsRoot))};
    case StartOutcome::Kind::NotLaunched:
        return Error{Exit::NotRunning, formatText(programNotStarted, outcome.program, win32ErrorText(outcome.error))};
    case StartOutcome::Kind::NothingFound:
        break;
    }
    return Error{Exit::NotRunning, std::string(text(nothingToStart))};
}

} // namespace

ConnectOptions connectOptions(Context& ctx)
{
    ConnectOptions options;
    options.pipeName = ctx.pipeName;
    options.mcpEnabled = ctx.settings.mcpEnabled;
    options.mayStart = ctx.mayStartHost;
    // The name comes from the instance name, so qx processes for the same instance meet at the
    // same mutex.
    options.startingMutexName = ctx.instanceName + ".Starting";
    // The callback holds `ctx` by reference, so the options must not outlive it.
    options.notice = [&ctx](std::string_view text) { printNote(ctx, text); };
    return options;
}

// Explains a missing connection without trying one or starting anything. The setting is tested
// first, because with it off the advice is the same whether or not Quillet runs.
Error notConnectedError(Context& ctx)
{
    if (!ctx.settings.mcpEnabled)
        return {Exit::NotAllowed, std::string(text(connectionOff))};
    if (ctx.launcher.isRunning())
        return {Exit::NotAllowed, std::string(text(runningButOff))};
    return {Exit::NotRunning, std::string(text(notRunning))};
}

Result<std::unique_ptr<HostConnection>> openSession(Context& ctx)
{
    // The client sits in a heap object, so its address stays the same when the result is moved to
    // the caller. The session is built on that client only after connect has succeeded.
    auto connection = std::make_unique<HostConnection>();
    if (auto error = connect(connection->client, connectOptions(ctx), ctx.launcher))
        return *error;
    connection->session = std::make_unique<Session>(connection->client);
    return connection;
}

bool connectOnce(pipe::LineClient& client, const ConnectOptions& options)
{
    return client.connect(options.pipeName, 2000, nullptr);
}

PipeWait waitForPipe(pipe::LineClient& client, const ConnectOptions& options, std::uint32_t budgetMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        // The attempt comes before the clock is read, so even a budget of 0 gives one try, and a
        // pipe that appears during the last sleep is still found. The budget is not a hard limit,
        // since a try begun just before its end may run past it.
        if (client.connect(options.pipeName, 1000, nullptr))
            return PipeWait::Connected;
        if (elapsedMs(start) >= budgetMs)
            return PipeWait::TimedOut;
        if (!sleepUnlessInterrupted(50))
            return PipeWait::Interrupted;
    }
}

// Chooses how long a running Quillet without a pipe is given. While another qx holds the starting
// mutex, the full starting budget applies. Otherwise a young process gets what is left of its
// fresh-start budget: with 30000 ms and an age of 12000, that is 18000. An old process, or one of
// unknown age, gets just the short connect budget.
PipeWait waitBudget(pipe::LineClient& client, const ConnectOptions& options, const Launcher& launcher)
{
    std::uint64_t budget = 0;
    if (!options.startingMutexName.empty() && platform::NamedMutex::exists(options.startingMutexName)) {
        budget = options.startingBudgetMs;
    } else if (auto age = launcher.hostAge ? launcher.hostAge() : std::nullopt;
               age && *age < options.freshStartBudgetMs) {
        budget = options.freshStartBudgetMs - *age;
    } else {
        return waitForPipe(client, options, options.connectBudgetMs);
    }
    // A process near the end of its fresh-start time would leave almost nothing, so the connect
    // budget is the least that is given. The notice appears only when the wait is longer than
    // that.
    budget = std::max<std::uint64_t>(options.connectBudgetMs, budget);
    if (budget > options.connectBudgetMs && options.notice)
        options.notice(text(waitingForStart));
    return waitForPipe(client, options, static_cast<std::uint32_t>(budget));
}

std::optional<Error> connect(pipe::LineClient& client, const ConnectOptions& options, const Launcher& launcher)
{
    int error = 0;
    if (client.connect(options.pipeName, 2000, &error))
        return std::nullopt;
    // Only a missing pipe can mean that Quillet is not running or not ready yet. With any other
    // error a start would not help, so it is reported with the system's text.
    if (error != static_cast<int>(platform::error::fileNotFound))
        return Error{Exit::Failed, formatText(cannotConnect, win32ErrorText(static_cast<platform::ErrorCode>(error)))};
    // Tested before the start below, so that Quillet is not launched when its settings would
    // refuse the connection anyway.
    if (!options.mcpEnabled)
        return Error{Exit::NotAllowed, std::string(text(connectionOff))};
    // The process exists but its pipe does not: it may still be starting, so it gets time first.
    // Only when that runs out is the connection taken to be switched off. Each outcome returns, so
    // the code below runs only when Quillet is not running.
    if (launcher.isRunning()) {
        switch (waitBudget(client, options, launcher)) {
        case PipeWait::Connected:
            return std::nullopt;
        case PipeWait::Interrupted:
            return Error{Exit::Interrupted, {}};
        case PipeWait::TimedOut:
            return Error{Exit::NotAllowed, std::string(text(runningButOff))};
        }
    }
    if (!options.mayStart)
        return Error{Exit::NotRunning, std::string(text(notStarted))};
    bool existed = false;
    // The mutex stays in scope until this function returns, so a qx begun during the wait can find
    // it. If it existed already, another qx is doing the start, and this one skips
    // launcher.start() and only waits.
    platform::NamedMutex startingMutex = platform::NamedMutex::create(options.startingMutexName, &existed);
    if (options.notice)
        options.notice(text(starting));
    if (!existed) {
        if (std::optional<Error> failed = startFailure(launcher.start()))
            return failed;
    }
    switch (waitForPipe(client, options, options.startingBudgetMs)) {
    case PipeWait::Connected:
        return std::nullopt;
    case PipeWait::Interrupted:
        return Error{Exit::Interrupted, {}};
    case PipeWait::TimedOut:
        break;
    }
    // The message wants seconds: a budget of 30000 ms is shown as 30.
    return Error{Exit::NotRunning, formatText(noAnswerAfterStart, options.startingBudgetMs / 1000)};
}

// Tells whether Quillet answers, without ever starting it. It waits only when the pipe is missing,
// the setting is on and the process runs; any other failed attempt gives false at once. An
// interrupt comes back as an error, so it is not mistaken for a "no".
Result<bool> probeHost(pipe::LineClient& client, const ConnectOptions& options, const Launcher& launcher)
{
    int error = 0;
    if (client.connect(options.pipeName, 2000, &error))
        return true;
    if (error == static_cast<int>(platform::error::fileNotFound) && options.mcpEnabled && launcher.isRunning()) {
        PipeWait r = waitBudget(client, options, launcher);
        if (r == PipeWait::Interrupted)
            return Error{Exit::Interrupted, {}};
        return r == PipeWait::Connected;
    }
    return false;
}

} // namespace qx::cli
