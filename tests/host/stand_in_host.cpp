/*
 * Plays the host's side of a JSON-RPC exchange with a child process over its pipes. Each output
 * line first passes interceptToolCall on the reading thread, which records tool calls and posts
 * their answers to the Outbox, whose own thread writes them when due. Other lines queue in the
 * process until request, nextMessage or waitNotification reads them on the test's thread; messages
 * read while looking for something else wait in stash_. mutex_ guards the tables, the recorded
 * calls, the stash and the next id, and is released before reading from the process and before a
 * handler runs.
 */
#include "tests/host/stand_in_host.h"

#include "tests/host/temp_folder.h"

#include <map>

namespace qx::testhost {

// Lines due at a given time, written by one thread so that no answer blocks
// the reader and slow answers keep their order.
struct StandInHost::Outbox {
    explicit Outbox(StandInHost& host)
        : host_(host)
        , thread_([this] { run(); })
    {
    }
    // Lines not yet due at this point are dropped: run() leaves its loop as soon as it sees the
    // flag, and the join waits out at most the line being written.
    ~Outbox()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    void post(std::string line, std::chrono::milliseconds delay)
    {
        std::lock_guard lock(mutex_);
        // Equal times keep their posting order in a multimap, while a shorter delay overtakes: a
        // line posted with 300 ms goes out after one posted 100 ms later with 50 ms.
        due_.emplace(Clock::now() + delay, std::move(line));
        wake_.notify_all();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (due_.empty()) {
                wake_.wait(lock);
                continue;
            }
            const auto first = due_.begin();
            if (Clock::now() < first->first) {
                wake_.wait_until(lock, first->first);
                continue;
            }
            std::string line = std::move(first->second);
            due_.erase(first);
            // Writing to a full pipe can block, so the lock is let go to keep post(), and with it
            // the reading thread, from waiting on it.
            lock.unlock();
            if (host_.process_)
                host_.process_->sendLine(line);
            lock.lock();
        }
    }

    StandInHost& host_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<Clock::time_point, std::string> due_;
    bool stopping_ = false;
    // Declared last so that the members run() uses exist before the thread starts.
    std::thread thread_;
};

// The outbox comes first because the interceptor can be called once the process starts, and it
// posts answers there.
StandInHost::StandInHost(PluginProcess::Options options)
    : outbox_(std::make_unique<Outbox>(*this))
{
    options.interceptor = [this](const std::string& line) { return interceptToolCall(line); };
    process_ = std::make_unique<PluginProcess>(std::move(options));
}

StandInHost::~StandInHost()
{
    outbox_.reset();
    process_.reset();
}

PluginProcess::Options StandInHost::launcher(
    const std::string& program, const std::string& hostFolder, std::vector<std::string> arguments)
{
    PluginProcess::Options options;
    options.program = binPath(program);
    options.arguments = std::move(arguments);
    options.environment["QX_APP_DIR"] = hostFolder;
    return options;
}

void StandInHost::answerTool(const std::string& name, ToolAnswer answer)
{
    std::lock_guard lock(mutex_);
    tools_[name] = std::move(answer);
}

void StandInHost::handleTool(const std::string& name, std::function<ToolAnswer(const json::Value& arguments)> handler)
{
    std::lock_guard lock(mutex_);
    handlers_[name] = std::move(handler);
}

void StandInHost::setToolDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(mutex_);
    toolDelay_ = delay;
}

void StandInHost::setSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

std::vector<json::Value> StandInHost::toolCalls() const
{
    std::lock_guard lock(mutex_);
    return toolCalls_;
}

std::optional<json::Value> StandInHost::waitToolCall(const std::string& name, std::chrono::milliseconds timeout)
{
    std::vector<json::Value> calls = waitToolCalls(name, 1, timeout);
    if (calls.empty())
        return std::nullopt;
    return std::move(calls.front());
}

std::vector<json::Value> StandInHost::waitToolCalls(
    const std::string& name, std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    std::vector<json::Value> found;
    // Each wake-up rebuilds the list from every recorded call, so calls made before the wait count
    // too. On a timeout the list holds the fewer calls found.
    toolCalled_.wait_for(lock, timeout, [&] {
        found.clear();
        for (const json::Value& call : toolCalls_)
            if (call.get("name").asString() == name)
                found.push_back(call.get("arguments"));
        return found.size() >= count;
    });
    return found;
}

// Returns true to take the line from the queue, even for calls that get no answer; false leaves
// notifications, responses and unparsable lines to the readers. A tool call needs an id, as its
// answer carries it.
bool StandInHost::interceptToolCall(const std::string& line)
{
    const std::optional<json::Value> message = json::parse(line);
    if (!message || message->get("method").asString() != "quillet/tool" || message->get("id").isNull())
        return false;
    const json::Value& params = message->get("params");
    ToolAnswer answer = ToolAnswer::error(-32601, "Unknown tool");
    std::function<ToolAnswer(const json::Value&)> handler;
    std::chrono::milliseconds delay;
    {
        std::lock_guard lock(mutex_);
        toolCalls_.push_back(params);
        toolCalled_.notify_all();
        if (silent_)
            return true;
        // The handler is copied here and run after the lock is released, so it can itself call
        // answerTool or setSilent without a deadlock.
        if (auto found = handlers_.find(params.get("name").asString()); found != handlers_.end())
            handler = found->second;
        else if (auto scripted = tools_.find(params.get("name").asString()); scripted != tools_.end())
            answer = scripted->second;
        delay = toolDelay_;
    }
    if (handler)
        answer = handler(params.get("arguments"));
    // The general delay and the answer's own add up: 100 ms and 300 ms send it 400 ms from now.
    delay += answer.delay;
    if (answer.silent)
        return true;
    json::Object response{{"id", message->get("id")}, {"jsonrpc", "2.0"}};
    if (answer.failed)
        response["error"] = json::Object{{"code", answer.code}, {"message", answer.message}};
    else
        response["result"] = answer.result;
    outbox_->post(json::dump(json::Value(std::move(response))), delay);
    return true;
}

bool StandInHost::send(json::Object message)
{
    message["jsonrpc"] = "2.0";
    return process_->sendLine(json::dump(json::Value(std::move(message))));
}

std::optional<json::Value> StandInHost::initialize(json::Object params, std::chrono::milliseconds timeout)
{
    return request("initialize", std::move(params), timeout);
}

std::optional<json::Value> StandInHost::request(
    const std::string& method, json::Object params, std::chrono::milliseconds timeout)
{
    std::int64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
    }
    if (!send({{"id", id}, {"method", method}, {"params", std::move(params)}}))
        return std::nullopt;
    // One deadline covers the whole exchange, so unrelated lines use up the time instead of
    // restarting it.
    const auto deadline = Clock::now() + timeout;
    std::deque<json::Value> skipped;
    std::optional<json::Value> response;
    while (!response) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const std::optional<std::string> line = process_->nextLine(std::max(left, 0ms));
        if (!line)
            break;
        std::optional<json::Value> message = json::parse(*line);
        if (!message || message->kind() != json::Kind::Object) {
            std::lock_guard lock(mutex_);
            malformed_.push_back(*line);
            continue;
        }
        const json::Value& got = message->get("id");
        // The plug-in may number its own requests alike, so a message with a method is not taken
        // for the response even when the ids match.
        if (!message->contains("method") && got.kind() == json::Kind::Number && got.asInt() == id)
            response = std::move(message);
        else
            skipped.push_back(std::move(*message));
    }
    // Also done after a timeout, so no message read on the way is lost. These arrived after those
    // already stashed and therefore go to the back.
    std::lock_guard lock(mutex_);
    stash_.insert(stash_.end(), skipped.begin(), skipped.end());
    return response;
}

bool StandInHost::notify(const std::string& method, json::Object params)
{
    return send({{"method", method}, {"params", std::move(params)}});
}

std::optional<json::Value> StandInHost::nextMessage(std::chrono::milliseconds timeout)
{
    {
        // Messages set aside earlier are older than those still queued and come out first, without
        // touching the process.
        std::lock_guard lock(mutex_);
        if (!stash_.empty()) {
            json::Value message = std::move(stash_.front());
            stash_.pop_front();
            return message;
        }
    }
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const std::optional<std::string> line = process_->nextLine(std::max(left, 0ms));
        if (!line)
            return std::nullopt;
        std::optional<json::Value> message = json::parse(*line);
        if (message && message->kind() == json::Kind::Object)
            return message;
        std::lock_guard lock(mutex_);
        malformed_.push_back(*line);
    }
}

std::optional<json::Value> StandInHost::waitNotification(const std::string& method, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::deque<json::Value> skipped;
    std::optional<json::Value> found;
    while (!found) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        std::optional<json::Value> message = nextMessage(std::max(left, 0ms));
        if (!message)
            break;
        if (message->get("method").asString() == method && message->get("id").isNull())
            found = std::move(message);
        else
            skipped.push_back(std::move(*message));
    }
    // nextMessage took these from the front, so they return there in order: with a, n, b stashed,
    // a search for n leaves a, b.
    std::lock_guard lock(mutex_);
    stash_.insert(stash_.begin(), skipped.begin(), skipped.end());
    return found;
}

std::vector<std::string> StandInHost::malformed() const
{
    std::lock_guard lock(mutex_);
    return malformed_;
}

} // namespace qx::testhost
