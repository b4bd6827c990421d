// quillet-host: the stand-in host as a program. Starts a plug-in the way the
// host does, runs a script of messages against it and shows the exchange.
//
//   quillet-host [--app-dir DIR] [--data-dir DIR] [--tools FILE] [--script FILE]
//                [--interactive] [--host-hotkeys] [--timeout MS] -- PROGRAM [ARGUMENTS...]
//
// Without --app-dir a stand-in host folder is made; without --data-dir a
// temporary data folder. A script holds one message a line (a JSON object;
// one with an "id" waits for its answer), "sleep <ms>", "close" (ends the
// plug-in's input) or "# comments". Without a script the host initializes,
// waits a moment and sends "shutdown"; --interactive sends the lines typed
// after "initialize" instead. The tools file maps tool names to answers:
// {"open_item": {"result": {"opened": true}}, "x": {"error": {"code": 1,
// "message": "no"}, "delayMs": 500}, "y": {"silent": true}}.
// The plug-in registers its own hotkeys unless --host-hotkeys offers the
// host's: the host then grabs the keys the plug-in names and sends it each
// press; "clipboard_add_image" puts the picture on the X clipboard.
#include "qx/platform/startup.h"
#include "tests/host/clipboard_tool.h"
#include "tests/host/host_hotkeys.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>

using namespace qx::testhost;

namespace {

struct Settings {
    std::string appDir, dataDir, toolsFile, scriptFile;
    bool interactive = false;
    bool hostHotkeys = false;
    std::chrono::milliseconds timeout{10000};
    std::string program;
    std::vector<std::string> arguments;
};

int usage()
{
    std::fprintf(stderr,
        "usage: quillet-host [--app-dir DIR] [--data-dir DIR] [--tools FILE] [--script FILE] [--interactive] "
        "[--host-hotkeys] [--timeout MS] -- PROGRAM [ARGUMENTS...]\n");
    return 64;
}

std::mutex printing;

// The keys the plug-in says it holds, from its "quillet/hotkeys" notification.
void showHotkeys(const Line& line)
{
    if (line.channel != Line::Channel::FromPlugin || line.text.find("\"quillet/hotkeys\"") == std::string::npos)
        return;
    const auto message = json::parse(line.text);
    if (!message)
        return;
    std::string keys;
    for (const json::Value& key : message->get("params").get("keys").asArray())
        keys += (keys.empty() ? "" : ", ") + key.asString();
    std::printf("host: the plug-in's hotkeys: %s\n", keys.empty() ? "none" : keys.c_str());
}

void show(const Line& line)
{
    const char* mark = line.channel == Line::Channel::ToPlugin ? "host   -> "
        : line.channel == Line::Channel::FromPlugin            ? "plugin <- "
                                                               : "plugin !  ";
    std::lock_guard lock(printing);
    std::printf("%s%s%s\n", mark, line.text.c_str(), line.terminated ? "" : "  [no line end]");
    showHotkeys(line);
    std::fflush(stdout);
}

void loadTools(StandInHost& host, const std::string& file)
{
    std::string error;
    const auto table = json::parse(readFile(file), &error);
    if (!table || table->kind() != json::Kind::Object)
        throw std::runtime_error("tools file " + file + ": " + (error.empty() ? "not an object" : error));
    for (const auto& [name, entry] : table->asObject()) {
        ToolAnswer answer = ToolAnswer::ok(entry.contains("result") ? entry.get("result") : json::Object{});
        if (entry.contains("error"))
            answer = ToolAnswer::error(
                static_cast<int>(entry.get("error").get("code").asInt()), entry.get("error").get("message").asString());
        answer.delay = std::chrono::milliseconds(entry.get("delayMs").asInt());
        answer.silent = entry.get("silent").asBool();
        host.answerTool(name, answer);
    }
}

// Sends one script line; false when the plug-in can take no more.
bool runLine(StandInHost& host, const std::string& text, std::chrono::milliseconds timeout)
{
    if (text.empty() || text[0] == '#')
        return true;
    if (text == "close") {
        host.process().closeInput();
        return false;
    }
    if (text.rfind("sleep ", 0) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stol(text.substr(6))));
        return true;
    }
    const auto message = json::parse(text);
    if (!message || message->kind() != json::Kind::Object) {
        // Sent as it is: a host may misbehave on purpose.
        return host.process().sendLine(text);
    }
    json::Object object = message->asObject();
    const json::Value id = message->get("id");
    if (!host.send(object))
        return false;
    if (id.isNull())
        return true;
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const auto reply = host.nextMessage(left);
        if (!reply)
            break;
        if (!reply->contains("method") && json::dump(reply->get("id")) == json::dump(id))
            return true;
    }
    std::lock_guard lock(printing);
    std::printf("host: no answer to %s\n", text.c_str());
    return true;
}

int run(const Settings& settings)
{
    std::unique_ptr<HostFolder> hostFolder;
    std::unique_ptr<TempFolder> dataFolder;
    std::string appDir = settings.appDir;
    std::string dataDir = settings.dataDir;
    if (appDir.empty()) {
        hostFolder = std::make_unique<HostFolder>();
        appDir = hostFolder->path();
    }
    if (dataDir.empty()) {
        dataFolder = std::make_unique<TempFolder>("quillet-data");
        dataDir = dataFolder->path();
    }
    std::printf("host: QX_APP_DIR=%s, data folder %s\n", appDir.c_str(), dataDir.c_str());

    PluginProcess::Options options;
    options.program = settings.program;
    options.arguments = settings.arguments;
    options.environment["QX_APP_DIR"] = appDir;
    options.observer = show;
    StandInHost host(std::move(options));
    host.answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    std::optional<HostHotkeys> hotkeys;
    if (settings.hostHotkeys)
        hotkeys.emplace(host);
    host.answerTool("open_item", ToolAnswer::ok(json::Object{{"opened", true}}));
    host.answerTool("show_in_folder", ToolAnswer::ok(json::Object{}));
    host.answerTool("clipboard_copy", ToolAnswer::ok(json::Object{}));
    host.answerTool("capture_surface_close", ToolAnswer::ok(json::Object{}));
    host.handleTool("clipboard_add_image", putPictureOnClipboard);
    if (!settings.toolsFile.empty())
        loadTools(host, settings.toolsFile);

    std::vector<std::string> script;
    if (!settings.scriptFile.empty()) {
        std::istringstream lines(readFile(settings.scriptFile));
        for (std::string line; std::getline(lines, line);)
            script.push_back(line);
    } else {
        json::Object params{{"dataDir", dataDir}, {"locale", "en"}, {"appearance", json::Object{}},
            {"capabilities", json::Object{{"hostHotkeys", settings.hostHotkeys}}}};
        script.push_back(json::dump(json::Object{{"id", 1}, {"method", "initialize"}, {"params", params}}));
        if (!settings.interactive) {
            script.push_back("sleep 500");
            script.push_back(R"({"id":2,"method":"query","params":{"text":"hello"}})");
            script.push_back(R"({"id":3,"method":"shutdown","params":{}})");
        }
    }
    bool open = true;
    for (const auto& line : script)
        if (open)
            open = runLine(host, line, settings.timeout);
    if (settings.interactive)
        for (std::string line; open && std::getline(std::cin, line);)
            open = runLine(host, line, settings.timeout);
    host.process().closeInput();

    while (host.nextMessage(0ms)) { }
    const std::optional<int> code = host.process().waitExit(settings.timeout);
    std::lock_guard lock(printing);
    if (!code) {
        std::printf("host: the plug-in did not end in time; killed\n");
        return 1;
    }
    std::printf("host: the plug-in ended with exit code %d\n", *code);
    return *code;
}

} // namespace

int main(int argc, char** argv)
{
    qx::platform::prepareProcess();
    Settings settings;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (argument == "--")
            break;
        if (argument == "--app-dir")
            settings.appDir = value();
        else if (argument == "--data-dir")
            settings.dataDir = value();
        else if (argument == "--tools")
            settings.toolsFile = value();
        else if (argument == "--script")
            settings.scriptFile = value();
        else if (argument == "--interactive")
            settings.interactive = true;
        else if (argument == "--host-hotkeys")
            settings.hostHotkeys = true;
        else if (argument == "--timeout")
            settings.timeout = std::chrono::milliseconds(std::atol(value().c_str()));
        else
            return usage();
    }
    if (i + 1 >= argc)
        return usage();
    settings.program = argv[i + 1];
    settings.arguments.assign(argv + i + 2, argv + argc);
    if (settings.program.empty() || settings.program.front() != '/')
        return usage();
    try {
        return run(settings);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "quillet-host: %s\n", failure.what());
        return 1;
    }
}
