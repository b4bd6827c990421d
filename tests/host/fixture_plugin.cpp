// A small plug-in for testing the stand-in host itself. Requests:
// "initialize"; "callTool" {name, arguments}: asks the host and answers with
// the host's response as {"reply": ...}; "write" {text}: writes text as it
// is; "exit" {code}; "shutdown". Every line read is echoed to standard
// error as "got: <line>"; a failed write ends it with code 5.
#include "plugin-sdk/json/value.h"
#include "qx/platform/startup.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace json = qx::plugin::json;

namespace {

void writeOut(const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            std::fprintf(stderr, "write failed\n");
            std::exit(5);
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void send(json::Object message)
{
    message["jsonrpc"] = "2.0";
    writeOut(json::dump(json::Value(std::move(message))) + "\n");
}

bool nextMessage(json::Value& message)
{
    for (std::string line; std::getline(std::cin, line);) {
        std::fprintf(stderr, "got: %s\n", line.c_str());
        if (auto parsed = json::parse(line)) {
            message = *parsed;
            return true;
        }
    }
    return false;
}

} // namespace

int main()
{
    qx::platform::prepareProcess();
    int calls = 0;
    json::Value message;
    while (nextMessage(message)) {
        const std::string method = message.get("method").asString();
        const json::Value& id = message.get("id");
        const json::Value& params = message.get("params");
        if (method == "initialize") {
            send({{"id", id}, {"result", json::Object{{"name", "fixture"}, {"protocolVersion", "1"}}}});
        } else if (method == "callTool") {
            const std::string toolId = "c" + std::to_string(++calls);
            send({{"id", toolId}, {"method", "quillet/tool"},
                {"params", json::Object{{"name", params.get("name")}, {"arguments", params.get("arguments")}}}});
            json::Value reply;
            while (nextMessage(reply) && reply.get("id").asString() != toolId) { }
            send({{"id", id}, {"result", json::Object{{"reply", reply}}}});
        } else if (method == "write") {
            writeOut(params.get("text").asString());
        } else if (method == "exit") {
            return static_cast<int>(params.get("code").asInt());
        } else if (method == "shutdown") {
            send({{"id", id}, {"result", json::Object{}}});
            return 0;
        }
    }
    return 0;
}
