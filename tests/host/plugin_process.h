#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qx::testhost {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One recorded line of the exchange.
struct Line {
    enum class Channel { ToPlugin, FromPlugin, PluginLog };
    Channel channel;
    std::string text; // without its LF
    bool terminated = true; // false for bytes that ended without an LF
    Clock::time_point at;
};

// A plug-in program started the way the host starts one: with piped
// standard input, output and error and a chosen environment. Every line in
// either direction is recorded; output lines queue up for nextLine.
class PluginProcess {
public:
    struct Options {
        std::string program; // an absolute path
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment; // set on top of this process's environment
        std::vector<std::string> unset; // removed from it
        std::string workingDirectory; // empty: this process's
        // Sees every recorded line, on the thread that recorded it.
        std::function<void(const Line&)> observer;
        // Sees every output line first; a line it takes does not queue.
        std::function<bool(const std::string&)> interceptor;
    };

    // Starts the program; throws std::runtime_error when it cannot start.
    explicit PluginProcess(Options options);
    // Kills the program when it still runs.
    ~PluginProcess();
    PluginProcess(const PluginProcess&) = delete;
    PluginProcess& operator=(const PluginProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Writes bytes as they are (false once the input is closed or broken).
    bool write(std::string_view bytes);
    // Writes `line` and an LF.
    bool sendLine(std::string_view line) { return write(std::string(line) + "\n"); }
    // Ends the plug-in's standard input.
    void closeInput();
    // Stops reading the plug-in's standard output: its writes then fail.
    void closeOutput();

    // The next output line (interceptor's lines left out), waiting up to `timeout`.
    std::optional<std::string> nextLine(std::chrono::milliseconds timeout = 10s);
    // True once standard output has ended and every queued line was taken.
    bool outputEnded() const;

    // Everything the plug-in wrote to standard error so far.
    std::string log() const;
    // Everything the plug-in wrote to standard error, once it closed it (waits up to `timeout`).
    std::string fullLog(std::chrono::milliseconds timeout = 10s) const;
    // Waits until the log contains `text`.
    bool waitForLog(std::string_view text, std::chrono::milliseconds timeout = 10s) const;

    // The exit code once the program ended (128 + signal after a signal). A
    // plug-in with windows open takes more than ten seconds to end on a loaded
    // two-core machine.
    std::optional<int> waitExit(std::chrono::milliseconds timeout = 30s);
    void kill(int signal);

    std::vector<Line> transcript() const;

private:
    void readLoop(int fd, int wake, Line::Channel channel);
    void record(Line::Channel channel, std::string text, bool terminated);
    void waitLoop();

    Options options_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int error_ = -1;
    int wakeOutput_[2] = {-1, -1}; // wakes the output reader to stop
    int wakeError_[2] = {-1, -1};

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<std::string> lines_;
    std::vector<Line> transcript_;
    std::string log_;
    bool outputOpen_ = true;
    bool errorOpen_ = true;
    bool stopReadingOutput_ = false;
    bool stopping_ = false;
    std::optional<int> exitCode_;
    std::mutex writeMutex_;

    std::thread outputReader_;
    std::thread errorReader_;
    std::thread waiter_;
};

} // namespace qx::testhost
