#pragma once

// QuilletKill as the host runs it, under the stand-in host: a plug-in process
// on piped standard handles.

#include "plugin-sdk/json/value.h"
#include "qx/platform/process.h"
#include "tests/host/stand_in_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace qx::killtest {

using qx::plugin::json::Value;

class KillPlugin {
public:
    struct Launch {
        std::map<std::string, std::string> environment; // on top of this process's
        // A program and its arguments that start the plug-in in their place
        // (for example one that drops to another user first).
        std::vector<std::string> through;
    };

    explicit KillPlugin(Launch launch = {})
        : host_(options(std::move(launch)))
    {
    }

    void send(const std::string& line) { ASSERT_TRUE(host_.process().sendLine(line)); }
    // The next line the plug-in writes, empty when none comes within 10 s.
    std::string readLine() { return host_.process().nextLine().value_or(""); }

    std::string ask(const std::string& line)
    {
        send(line);
        return readLine();
    }

    Value result(const std::string& line)
    {
        auto parsed = qx::plugin::json::parse(ask(line));
        EXPECT_TRUE(parsed.has_value());
        return parsed ? parsed->get("result") : Value();
    }

    void closeInput() { host_.process().closeInput(); }
    std::optional<int> waitExit() { return host_.process().waitExit(); }
    qx::platform::ProcessId id() { return static_cast<qx::platform::ProcessId>(host_.process().pid()); }

private:
    static qx::testhost::PluginProcess::Options options(Launch launch)
    {
        qx::testhost::PluginProcess::Options options;
        options.program = std::string(std::getenv("QUILLET_BIN_DIR")) + "/QuilletKill";
        options.environment = std::move(launch.environment);
        if (!launch.through.empty()) {
            options.arguments.assign(launch.through.begin() + 1, launch.through.end());
            options.arguments.push_back(options.program);
            options.program = launch.through.front();
        }
        return options;
    }

    qx::testhost::StandInHost host_;
};

// The highest resident size a process had so far, in bytes.
inline std::uint64_t peakMemory(qx::platform::ProcessId pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

inline std::string initialize(const char* locale, const char* settings = "{}")
{
    return std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"locale":")") + locale
        + R"(","settings":)" + settings + "}}";
}

inline std::string query(const std::string& text, int id = 2)
{
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"query","params":{"text":)"
        + qx::plugin::json::escape(text) + "}}";
}

} // namespace qx::killtest
