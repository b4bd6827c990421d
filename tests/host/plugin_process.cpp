/*
 * Runs a plug-in as a child process with its three standard streams on pipes and records all that
 * passes through them. One thread each reads output and error, cuts the bytes into lines and hands
 * them to the observer, the interceptor, the transcript and the queue or log; a third thread waits
 * for the exit code. These threads publish their results under one mutex and signal one condition
 * variable, on which the calls with a timeout wait. Writing to the plug-in has a mutex of its own,
 * so a write that blocks on a full pipe does not stop the readers.
 */
#include "tests/host/plugin_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace qx::testhost {

namespace {

// Close-on-exec keeps the child from inheriting the parent's ends. If it held the write end of its
// own input, it would never see that input end.
void makePipe(int fds[2])
{
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
}

// Starts from this process's environment, removes the unset names, then applies the given values,
// so a name in both lists ends up set. The map leaves one entry for each name.
std::vector<std::string> environmentFor(const PluginProcess::Options& options)
{
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Only the first "=" separates: "A=b=c" is the name "A" with the value "b=c".
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            merged[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& name : options.unset)
        merged.erase(name);
    for (const auto& [name, value] : options.environment)
        merged[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : merged)
        result.push_back(name + "=" + value);
    return result;
}

} // namespace

// Starts the child and then the threads. A failure to spawn throws, and since the destructor does
// not run then, the descriptors are closed here by hand.
PluginProcess::PluginProcess(Options options)
    : options_(std::move(options))
{
    int in[2], out[2], err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);
    makePipe(wakeOutput_);
    makePipe(wakeError_);
    input_ = in[1];
    output_ = out[0];
    error_ = err[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so just these three stay open in the
    // plug-in.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    if (!options_.workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options_.workingDirectory.c_str());
    // The child starts with default signal handling, whatever this process ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec. With the default back, a plug-in that writes to
    // a closed output is ended by SIGPIPE unless it arranges otherwise.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> arguments{options_.program};
    arguments.insert(arguments.end(), options_.arguments.begin(), options_.arguments.end());
    // The pointers refer to the strings in arguments, which must stay unchanged until the spawn;
    // the same holds for environment and envp.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = environmentFor(options_);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The program is not searched for in PATH. The error number is the return value, not errno.
    const int failed = ::posix_spawn(&pid_, options_.program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The child's ends are closed by now in either case. As long as this process kept out[1] or
    // err[1], the readers would never see the end of the streams.
    if (failed != 0) {
        for (int fd : {input_, output_, error_, wakeOutput_[0], wakeOutput_[1], wakeError_[0], wakeError_[1]})
            ::close(fd);
        throw std::runtime_error("cannot start " + options_.program + ": " + std::strerror(failed));
    }
    // From here each reader owns its descriptor and closes it when it ends.
    outputReader_ = std::thread(&PluginProcess::readLoop, this, output_, wakeOutput_[0], Line::Channel::FromPlugin);
    errorReader_ = std::thread(&PluginProcess::readLoop, this, error_, wakeError_[0], Line::Channel::PluginLog);
    waiter_ = std::thread(&PluginProcess::waitLoop, this);
}

// Ends a child that is still running, then the threads. The wake pipes may be closed only after
// both readers are joined.
PluginProcess::~PluginProcess()
{
    if (!waitExit(0ms))
        kill(SIGKILL);
    waiter_.join();
    {
        std::lock_guard lock(mutex_);
        // A process the plug-in started may still hold the pipes open, so the readers are told to
        // stop and do not wait for the end of the stream. The flag is set before the wake byte, so
        // a woken reader finds it.
        stopping_ = true;
    }
    for (int wake : {wakeOutput_[1], wakeError_[1]})
        [[maybe_unused]] const ssize_t woken = ::write(wake, "x", 1);
    outputReader_.join();
    errorReader_.join();
    closeInput();
    for (int fd : {wakeOutput_[0], wakeOutput_[1], wakeError_[0], wakeError_[1]})
        ::close(fd);
}

// Reads one stream until it ends, fails or is told to stop. The wake byte is never consumed: it
// only gets poll to return so that the flags are checked.
void PluginProcess::readLoop(int fd, int wake, Line::Channel channel)
{
    std::string pending;
    char block[65536];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        {
            std::lock_guard lock(mutex_);
            if (stopping_ || (channel == Line::Channel::FromPlugin && stopReadingOutput_))
                break;
        }
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(block, static_cast<std::size_t>(got));
        std::size_t start = 0;
        // A block may end inside a line: after "ab\ncd" the line "ab" is recorded and "cd" kept,
        // and a following "ef\n" completes "cdef".
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            record(channel, pending.substr(start, end - start), true);
        pending.erase(0, start);
    }
    // Text left without a line end is recorded too, marked as not terminated.
    if (!pending.empty())
        record(channel, pending, false);
    ::close(fd);
    // The flag changes only after the descriptor is closed, so when closeOutput returns the
    // reading end is really gone.
    std::lock_guard lock(mutex_);
    (channel == Line::Channel::FromPlugin ? outputOpen_ : errorOpen_) = false;
    changed_.notify_all();
}

// Calls the observer and interceptor without mutex_, so they can use calls that take it, such as
// transcript. For lines to the plug-in writeMutex_ is held, so the observer must not call write or
// closeInput then.
void PluginProcess::record(Line::Channel channel, std::string text, bool terminated)
{
    const Line line{channel, text, terminated, Clock::now()};
    if (options_.observer)
        options_.observer(line);
    // Only complete output lines are offered to the interceptor. One it takes stays in the
    // transcript but does not reach nextLine.
    const bool taken
        = channel == Line::Channel::FromPlugin && terminated && options_.interceptor && options_.interceptor(text);
    std::lock_guard lock(mutex_);
    transcript_.push_back(line);
    if (channel == Line::Channel::PluginLog)
        log_ += text + (terminated ? "\n" : "");
    else if (channel == Line::Channel::FromPlugin && !taken)
        lines_.push_back(std::move(text));
    changed_.notify_all();
}

void PluginProcess::waitLoop()
{
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    std::lock_guard lock(mutex_);
    // An exit with 5 gives 5, an end by SIGKILL gives 128 + 9 = 137, and a failed wait gives -1.
    exitCode_ = done < 0 ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    changed_.notify_all();
}

// Sends the bytes as they are; the caller adds line ends. The lock keeps writes from several
// threads from mixing. A closed pipe yields false only if this process ignores SIGPIPE, and part
// of the bytes may have gone out by then.
bool PluginProcess::write(std::string_view bytes)
{
    std::lock_guard writing(writeMutex_);
    if (input_ < 0)
        return false;
    // Recorded before sending, so that an answer cannot come before its request in the transcript.
    // The lines stay there even if the write fails.
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos; start = end + 1)
        record(Line::Channel::ToPlugin, std::string(bytes.substr(start, end - start)), true);
    if (start < bytes.size())
        record(Line::Channel::ToPlugin, std::string(bytes.substr(start)), false);
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t done = ::write(input_, bytes.data() + written, bytes.size() - written);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        written += static_cast<std::size_t>(done);
    }
    return true;
}

// Can be called repeatedly; -1 marks the input as closed and makes later writes return false. It
// waits for a write in progress.
void PluginProcess::closeInput()
{
    std::lock_guard writing(writeMutex_);
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
}

// Closes the reading end while the plug-in may still be running, and returns once the reader has
// done so.
void PluginProcess::closeOutput()
{
    {
        std::lock_guard lock(mutex_);
        stopReadingOutput_ = true;
    }
    [[maybe_unused]] const ssize_t woken = ::write(wakeOutput_[1], "x", 1);
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !outputOpen_; });
}

// Lines queued before the output ended are still handed out. An empty result means a timeout or
// the end; outputEnded tells which.
std::optional<std::string> PluginProcess::nextLine(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [this] { return !lines_.empty() || !outputOpen_; }) || lines_.empty())
        return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

bool PluginProcess::outputEnded() const
{
    std::lock_guard lock(mutex_);
    return !outputOpen_ && lines_.empty();
}

std::string PluginProcess::log() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

// Waits for the error stream to end, which can be later than the plug-in's exit if another process
// holds it. After the timeout it returns what has come so far.
std::string PluginProcess::fullLog(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return !errorOpen_; });
    return log_;
}

// Searches the whole log since the start, so text that is already there succeeds at once, and a
// match may span lines.
bool PluginProcess::waitForLog(std::string_view text, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return log_.find(text) != std::string::npos; });
}

// Gives nothing if the plug-in is still running after the timeout, and does not end it; 0ms just
// asks.
std::optional<int> PluginProcess::waitExit(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [this] { return exitCode_.has_value(); });
    return exitCode_;
}

void PluginProcess::kill(int signal)
{
    std::lock_guard lock(mutex_);
    // Once the child has been waited for, its pid may be given to another process, so no signal is
    // sent when the exit code is known.
    if (!exitCode_)
        ::kill(pid_, signal);
}

std::vector<Line> PluginProcess::transcript() const
{
    std::lock_guard lock(mutex_);
    return transcript_;
}

} // namespace qx::testhost
