#pragma once

// The controller as the host meets it: the real launcher and library under
// the stand-in host, on the test's own X server.

#include "plugin_windows.h"

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

namespace qx::testhost {

// Whether a window of the process is on the screen.
inline bool showsWindow(pid_t pid)
{
    return !pluginWindows(pid).empty();
}

// The default patience is that of a loaded two-core machine, where a window's
// first build takes more than ten seconds.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds within = 30s)
{
    // True as soon as the condition holds: it is not asked again, and may not hold by then.
    const auto deadline = Clock::now() + within;
    while (!done()) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(20ms); // polls the condition
    }
    return true;
}

class ControllerRun : public ::testing::Test {
protected:
    void writeSettings(const std::string& lines) { std::ofstream(data / "capture.ini") << "[Capture]\n" << lines; }

    std::unique_ptr<StandInHost> start(bool hostHotkeys, ToolAnswer registerAnswer = ToolAnswer::ok(json::Object{}))
    {
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        auto host = std::make_unique<StandInHost>(std::move(options));
        host->answerTool("register_hotkeys", std::move(registerAnswer));
        host->answerTool("clipboard_add_image", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize({{"dataDir", data.path()}, {"locale", locale},
            {"capabilities", json::Object{{"hostHotkeys", hostHotkeys}}}}));
        return host;
    }

    // Whether the event log holds an event of that name.
    bool logged(const std::string& text)
    {
        return readFile(data / "diagnostics/events.jsonl").find(text) != std::string::npos;
    }

    static std::string dump(const std::optional<json::Value>& value)
    {
        return value ? json::dump(*value) : "(nothing)";
    }

    // How many notices titled so came before the answer to a request sent now.
    static int noticesTitled(StandInHost& host, const std::string& title)
    {
        EXPECT_TRUE(host.request("trayMenu"));
        int count = 0;
        while (const auto message = host.nextMessage(std::chrono::milliseconds(0)))
            count += message->get("method").asString() == "quillet/notify"
                && message->get("params").get("title").asString() == title;
        return count;
    }

    HostFolder hostFolder;
    TempFolder home, data;
    std::string locale = "zh"; // the language the host starts the plug-in in
};

} // namespace qx::testhost
