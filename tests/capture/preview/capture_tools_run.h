#pragma once

// A capture-tools check of the preview run, started through the launcher
// the way the preview export starts it, in a folder of its own.

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <map>
#include <string>
#include <vector>

namespace preview_test {

struct ToolsRun {
    int code = -1;
    std::string log; // the folder's preview.log
};

// Runs `--preview-capture-tools <out>/<name> <flags>`; `fault` names the
// QX_PREVIEW_FAULT that breaks one step of the check's driver (empty: none).
inline ToolsRun runTools(const qx::testhost::HostFolder& host, const qx::testhost::TempFolder& out,
    const std::string& name, std::vector<std::string> flags, const std::string& fault = {},
    std::chrono::milliseconds timeout = std::chrono::seconds(240))
{
    std::vector<std::string> arguments{"--preview-capture-tools", out / name};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    auto options = qx::testhost::StandInHost::launcher("QuilletCapture", host.path(), arguments);
    if (!fault.empty())
        options.environment["QX_PREVIEW_FAULT"] = fault;
    qx::testhost::PluginProcess process(std::move(options));
    process.closeInput();
    ToolsRun run;
    run.code = process.waitExit(timeout).value_or(-1);
    run.log = qx::testhost::readFile(out / (name + "/preview.log"));
    return run;
}

inline bool hasLine(const std::string& log, const std::string& line)
{
    return log.find(line + "\n") != std::string::npos;
}

} // namespace preview_test
