#include "bench/overlay/our_plugin.h"

#include <cstdio>
#include <fstream>
#include <regex>

namespace qx::bench {

using namespace std::chrono_literals;

OurPlugin::OurPlugin(const std::string& renderer)
{
    using namespace testhost;
    std::ofstream(data_ / "capture.ini") << "[Capture]\nHotkey=Ctrl+Alt+A\n";
    auto options = StandInHost::launcher("QuilletCapture", hostFolder_.path());
    options.environment["HOME"] = home_.path();
    host_ = std::make_unique<StandInHost>(std::move(options));
    host_->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    json::Object params{
        {"dataDir", data_.path()}, {"locale", "zh"}, {"capabilities", json::Object{{"hostHotkeys", false}}}};
    if (!renderer.empty())
        params["appearance"] = json::Object{{"renderer", renderer}};
    // The chain stops at the first step that fails, and each wait has a 30 s limit of its own.
    ready_ = host_->initialize(std::move(params)) && host_->waitNotification("quillet/hotkeys", 30s)
        && host_->process().waitForLog("warmed in", 30s);
    if (!ready_)
        std::fprintf(stderr, "the plug-in did not start\n%s\n", log().c_str());
}

OurPlugin::~OurPlugin()
{
    host_->process().closeInput();
    host_->process().waitExit(10s);
}

std::string OurPlugin::log() const
{
    return host_->process().fullLog(0ms);
}

std::vector<int> OurPlugin::overlayUpFigures() const
{
    // Group 1 is the number: "overlay up 84 ms" gives 84.
    static const std::regex up("overlay up (\\d+) ms");
    // Kept in a local because the regex iterators point into it.
    const std::string text = log();
    std::vector<int> figures;
    for (std::sregex_iterator it(text.begin(), text.end(), up), end; it != end; ++it)
        figures.push_back(std::stoi((*it)[1].str()));
    return figures;
}

} // namespace qx::bench
