// QuilletKill finds a program by its window's title, as xterm sets it.

#include "kill_plugin.h"
#include "qx/platform/spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qx::killtest;
namespace platform = qx::platform;

namespace {

// The query's row of `pid`, polled until the window is listed (at most 10 s);
// `last` keeps the last answer.
Value rowOf(KillPlugin& plugin, const std::string& text, platform::ProcessId pid, std::string& last)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int id = 10;
    do {
        const Value answer = plugin.result(query(text, ++id));
        last = qx::plugin::json::dump(answer);
        for (const Value& row : answer.get("items").asArray()) {
            if (row.get("id").asString() == "pid-" + std::to_string(pid))
                return row;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return Value();
}

} // namespace

TEST(KillWindow, AnXtermTitleInCompoundTextIsFoundAndShownClean)
{
    // xterm puts a title beyond Latin-1 into WM_NAME as COMPOUND_TEXT only.
    platform::SpawnRequest request("/usr/bin/xterm", {"-T", "Quarterly Budget 预算", "-e", "sleep", "60"});
    request.environment = platform::environmentWith({{"LC_ALL", "C.UTF-8"}});
    platform::Process xterm = platform::spawn(request);
    ASSERT_TRUE(xterm.isOpen());
    const struct Ender {
        platform::Process& process;
        ~Ender() { process.terminate(); }
    } ender{xterm};
    KillPlugin plugin;
    plugin.ask(initialize("en"));
    std::string last;
    const Value row = rowOf(plugin, "预算", xterm.id(), last);
    ASSERT_FALSE(row.isNull()) << "预算 found no xterm " << xterm.id() << ": " << last;
    const std::string subtitle = row.get("subtitle").asString();
    EXPECT_NE(subtitle.find(" · Quarterly Budget 预算"), std::string::npos) << subtitle;
    EXPECT_EQ(subtitle.find('\x1b'), std::string::npos) << subtitle;
    EXPECT_NE(row.get("match").asString().find("Quarterly Budget 预算"), std::string::npos);
}
