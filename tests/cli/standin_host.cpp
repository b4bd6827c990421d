// A stand-in for the host's MCP side, for qx's end-to-end tests. It listens on
// the real per-user socket, holds the host's instance mutex, answers
// "initialize" and "tools/call" from a script, records every line it receives,
// and misbehaves on purpose when the script says so.
//
//   qx_standin_host [--script FILE] [--log FILE] [--ready FILE] [--pipe NAME]
//                   [--instance NAME | --no-instance] [--no-pipe] [--busy] [--background]
//
// Any option may also come from the environment (QX_STANDIN_SCRIPT, QX_STANDIN_LOG,
// QX_STANDIN_READY), so the host can be started by qx itself as "Quillet --background".
//
// The script is one JSON object:
//   "version": the host's version ("9.1.0"); "cli": the command-line capability (number)
//   "initialize": {"error": "text"} | {"silent": true} | {"drop": true}
//   "tools": {"<name>": [answer, ...]}: answers in turn, the last one repeats
// An answer is one of
//   {"result": {...}}                         structured content
//   {"toolError": {"code", "setting", "text"}} an isError answer
//   {"rpcError": "text"}                      a JSON-RPC error
//   {"rawResult": {...}}                      the "result" member as given
// with, optionally: "delayMs", "crlf", "notifyBefore", "errorWithoutId" (text, sent
// instead of the answer), "silent", "drop", "overlong", "deferred" (sent after the next answer).
#include "plugin-sdk/json/value.h"

#include "qx/platform/identity.h"
#include "qx/platform/runtime.h"
#include "qx/platform/startup.h"
#include "qx/platform/sync.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace json = qx::plugin::json;
using json::Value;

namespace {

// Filled in main from the environment and then the arguments, and not changed after the first
// connection thread starts, so the threads read it without a lock. Its `script` is a file path,
// while the global `script` is the parsed content.
struct Config {
    std::string script;
    std::string log;
    std::string ready;
    std::string pipe = "Quillet.Mcp." + qx::platform::currentUserSid();
    std::string instance = "Local\\Quillet.Instance";
    bool holdInstance = true;
    bool servePipe = true;
    bool busy = false;
};

std::mutex logLock;
std::mutex toolLock;
Value script;
// Calls so far per tool, under toolLock. The count belongs to the process, so a new connection
// carries on in the answer list where the last one stopped.
std::map<std::string, std::size_t> answered;

void record(const Config& config, const std::string& line)
{
    if (config.log.empty())
        return;
    std::lock_guard lock(logLock);
    // The temporary stream is closed at the end of the statement, so the line is in the file
    // before serve goes on to answer it. A test that has seen the answer therefore finds the line
    // in the log.
    std::ofstream(config.log, std::ios::app) << line << '\n';
}

bool sendAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into an error return; otherwise SIGPIPE would
        // end the whole host. A send may take just part of the bytes, hence the loop.
        ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

Value nextAnswer(const std::string& tool)
{
    std::lock_guard lock(toolLock);
    const Value& list = script.get("tools").get(tool);
    // The empty list has to be caught here, because size() - 1 below would wrap around to a huge
    // index.
    if (list.kind() != json::Kind::Array || list.asArray().empty())
        return Value(json::Object{{"rpcError", Value("Unknown tool: " + tool)}});
    std::size_t& turn = answered[tool];
    const auto& answers = list.asArray();
    // With two answers, calls one to four take the indexes 0, 1, 1, 1: the count keeps growing
    // while the index stops at the last answer.
    return answers[std::min(turn++, answers.size() - 1)];
}

std::string answerLine(const Value& id, const Value& answer)
{
    json::Object message{{"id", id}, {"jsonrpc", Value("2.0")}};
    // The first matching key decides, in the order rpcError, rawResult, toolError; an answer with
    // none of them is treated as a plain "result".
    if (answer.contains("rpcError")) {
        message.emplace("error", Value(json::Object{{"code", Value(-32000)}, {"message", answer.get("rpcError")}}));
    } else if (answer.contains("rawResult")) {
        message.emplace("result", answer.get("rawResult"));
    } else if (answer.contains("toolError")) {
        // A tool error travels as a successful JSON-RPC response: the text goes into "content",
        // the code and the optional setting into "structuredContent", and isError marks it.
        const Value& e = answer.get("toolError");
        json::Object structured{{"error", e.get("code")}};
        if (e.contains("setting"))
            structured.emplace("setting", e.get("setting"));
        json::Array content{Value(json::Object{{"text", e.get("text")}, {"type", Value("text")}})};
        message.emplace("result",
            Value(json::Object{
                {"content", Value(content)}, {"isError", Value(true)}, {"structuredContent", Value(structured)}}));
    } else {
        // A large answer is written once and kept: its "result" text is spliced in after the id.
        static std::mutex cacheLock;
        // Keyed by the address of the answer's object, which relies on copies of one script answer
        // sharing that object for as long as the host runs. Answers built in code carry rpcError
        // or rawResult and so do not get here.
        static std::map<const void*, std::string> results;
        const Value& structured = answer.get("result");
        std::lock_guard lock(cacheLock);
        std::string& result = results[&answer.asObject()];
        if (result.empty()) {
            // The structured content goes out twice, once dumped to a string as the text item and
            // once as JSON.
            json::Array content{Value(json::Object{{"text", Value(json::dump(structured))}, {"type", Value("text")}})};
            result = json::dump(Value(json::Object{{"content", Value(content)}, {"structuredContent", structured}}));
        }
        return "{\"id\":" + json::dump(id) + ",\"jsonrpc\":\"2.0\",\"result\":" + result + "}";
    }
    return json::dump(Value(std::move(message)));
}

// Sends one answer with its misbehaviour; false when the connection is to end.
bool deliver(int fd, const Value& id, const Value& answer)
{
    // The wait comes before the other flags, so a silence or a drop can be delayed as well. It
    // blocks this connection's thread: later requests on the same connection wait too, other
    // connections do not.
    if (answer.get("delayMs").asInt() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.get("delayMs").asInt()));
    // Silence keeps the connection open and reports success, so later requests are still served;
    // "drop" below returns false and makes serve close the socket.
    if (answer.get("silent").asBool())
        return true;
    if (answer.get("drop").asBool())
        return false;
    if (answer.get("overlong").asBool()) {
        // 17 * 1024 * 1024 is 17,825,792 bytes without a newline, so the reader never sees the end
        // of a line before the connection closes.
        sendAll(fd, std::string(17 * 1024 * 1024, 'x'));
        return false;
    }
    if (answer.get("notifyBefore").asBool())
        sendAll(fd,
            "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\",\"params\":{\"level\":\"info\"}}\nnot json\n");
    // This error has neither id nor code and takes the place of the whole answer, whichever kind
    // the script gave.
    std::string line = answer.contains("errorWithoutId")
        ? json::dump(Value(json::Object{
            {"error", Value(json::Object{{"message", answer.get("errorWithoutId")}})}, {"jsonrpc", Value("2.0")}}))
        : answerLine(id, answer);
    line += answer.get("crlf").asBool() ? "\r\n" : "\n";
    return sendAll(fd, line);
}

Value initializeAnswer()
{
    // An "error" here wins over the other initialize keys, since it returns before they are
    // copied.
    const Value& init = script.get("initialize");
    if (init.contains("error"))
        return Value(json::Object{{"rpcError", init.get("error")}});
    json::Object result{
        {"capabilities",
            Value(json::Object{
                {"experimental",
                    Value(json::Object{{"quillet",
                        Value(json::Object{{"cli", script.contains("cli") ? script.get("cli") : Value(1)}})}})},
                {"tools", Value(json::Object{})}})},
        {"protocolVersion", Value("2025-11-25")},
        {"serverInfo",
            Value(json::Object{{"name", Value("Quillet")},
                {"version", script.contains("version") ? script.get("version") : Value("9.1.0")}})}};
    json::Object answer{{"rawResult", Value(std::move(result))}};
    // Copied onto the answer so that deliver carries them out as it does for a tool. Other flags,
    // such as "crlf", have no effect on initialize.
    for (const char* key : {"silent", "drop", "delayMs"}) {
        if (init.contains(key))
            answer.emplace(key, init.get(key));
    }
    return Value(std::move(answer));
}

// Runs on a thread of its own for each connection and owns `fd`, closing it on both ways out. One
// JSON message per line comes in; each is recorded, matched to an answer and delivered before the
// next is looked at.
void serve(const Config& config, int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    // A peer of another user is turned away before anything is read, so it leaves no line in the
    // log.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        return;
    }
    std::string buffer;
    // Holds at most one postponed answer, with the id of its own request.
    std::optional<std::pair<Value, Value>> deferred;
    char chunk[65536];
    bool open = true;
    while (open) {
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(got));
        // One recv may bring several lines or a part of one. From "A\nB" the loop handles A and
        // keeps B until its newline arrives. Testing `open` first means that after a drop, lines
        // already in the buffer are neither recorded nor answered.
        for (std::size_t feed; open && (feed = buffer.find('\n')) != std::string::npos;) {
            std::string line = buffer.substr(0, feed);
            buffer.erase(0, feed + 1);
            record(config, line);
            auto message = json::parse(line);
            // Notifications carry no id and get no answer, yet they are in the log, as are lines
            // that do not parse, because recording comes first.
            if (!message || !message->contains("id"))
                continue;
            const std::string method = message->get("method").asString();
            Value answer = method == "initialize" ? initializeAnswer()
                : method == "tools/call"          ? nextAnswer(message->get("params").get("name").asString())
                                                  : Value(json::Object{{"rpcError", Value("Method not found")}});
            // If the answer to id 2 is deferred, id 3 is answered first and id 2 right after it. A
            // second deferred answer is sent at once while one is waiting, and so releases the
            // first. With no further request the waiting one is never sent.
            if (answer.get("deferred").asBool() && !deferred) {
                deferred.emplace(message->get("id"), answer);
                continue;
            }
            open = deliver(fd, message->get("id"), answer);
            // A silent answer also counts as delivered, so it releases the deferred one too.
            if (open && deferred) {
                open = deliver(fd, deferred->first, deferred->second);
                deferred.reset();
            }
        }
    }
    ::close(fd);
}

std::string optionValue(int& i, int argc, char** argv)
{
    // Moves `i` past the value so that main's loop does not read it as an option. An option at the
    // very end gets an empty value, which for "--log" means no log.
    return i + 1 < argc ? argv[++i] : "";
}

} // namespace

int main(int argc, char** argv)
{
    qx::platform::prepareProcess();
    Config config;
    auto fromEnv = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    config.script = fromEnv("QX_STANDIN_SCRIPT");
    config.log = fromEnv("QX_STANDIN_LOG");
    config.ready = fromEnv("QX_STANDIN_READY");
    // Arguments are read after the environment and override it. Those not matched here,
    // "--background" among them, are passed over.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--script")
            config.script = optionValue(i, argc, argv);
        else if (arg == "--log")
            config.log = optionValue(i, argc, argv);
        else if (arg == "--ready")
            config.ready = optionValue(i, argc, argv);
        else if (arg == "--pipe")
            config.pipe = optionValue(i, argc, argv);
        else if (arg == "--instance")
            config.instance = optionValue(i, argc, argv);
        else if (arg == "--no-instance")
            config.holdInstance = false;
        else if (arg == "--no-pipe")
            config.servePipe = false;
        else if (arg == "--busy")
            config.busy = true;
    }
    if (!config.script.empty()) {
        std::ifstream file(config.script);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::string error;
        auto parsed = json::parse(text, &error);
        // Exits before the ready file is written, so whoever waits for that file does not take the
        // host for running.
        if (!parsed) {
            std::fprintf(stderr, "standin: bad script: %s\n", error.c_str());
            return 2;
        }
        script = *parsed;
    }
    // Declared outside the `if` so that it lives as long as main, not just for that block.
    qx::platform::NamedMutex instance;
    if (config.holdInstance)
        instance = qx::platform::NamedMutex::create(config.instance);

    int listener = -1;
    if (config.servePipe) {
        const std::string path = qx::platform::runtimePath(config.pipe);
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        // The old path is unlinked just before, because bind fails on a name that still exists,
        // such as one left by a killed host.
        if (path.empty() || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::chmod(path.c_str(), 0600) != 0 || ::listen(listener, config.busy ? 0 : 16) != 0) {
            std::perror("standin: cannot listen");
            return 2;
        }
        if (config.busy) {
            // Fill the queue and never accept: every further connect finds the pipe busy.
            for (int i = 0; i < 4; ++i) {
                // Non-blocking, because a plain connect would hang here once the queue is full.
                // The sockets stay open on purpose: closing them is not part of filling the queue.
                int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            }
        }
    }
    // Written after listen succeeded, so a process that sees the file can connect at once. With
    // "--no-pipe" it just says that the setup is done.
    if (!config.ready.empty())
        std::ofstream(config.ready) << ::getpid() << '\n';
    // pause returns after a handled signal, so it needs the loop. The process has to stay alive
    // here to keep the mutex and, when busy, the full queue.
    if (listener < 0 || config.busy) {
        for (;;)
            ::pause();
    }
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        // Passing `config` by reference to a detached thread works because this loop, and with it
        // main's frame, does not end before the process does.
        if (fd >= 0)
            std::thread(serve, std::cref(config), fd).detach();
    }
}
