#pragma once

// Runs one capture-tools check as the launcher starts it, with the lines it
// logged, and keeps its pictures with the build's review pictures.

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace overlay_check {

using namespace std::chrono_literals;

struct CheckRun {
    int code = -1;
    std::string log;

    bool has(const std::string& line) const { return log.find(line) != std::string::npos; }
};

// `fault` names the QX_PREVIEW_FAULT the driver gets; empty for none.
inline CheckRun runCheck(const qx::testhost::HostFolder& host, const std::string& folder,
    std::vector<std::string> extra, const std::string& fault = {})
{
    std::vector<std::string> arguments = {"--preview-capture-tools", folder};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    qx::testhost::PluginProcess::Options options
        = qx::testhost::StandInHost::launcher("QuilletCapture", host.path(), arguments);
    if (!fault.empty())
        options.environment["QX_PREVIEW_FAULT"] = fault;
    else
        options.unset.push_back("QX_PREVIEW_FAULT");
    qx::testhost::PluginProcess process(options);
    process.closeInput();
    CheckRun run;
    run.code = process.waitExit(150s).value_or(-1);
    const std::string log = folder + "/preview.log";
    run.log = std::filesystem::exists(log) ? qx::testhost::readFile(log) : process.fullLog();
    return run;
}

// Every line appears in the log in this order.
inline void expectInOrder(const CheckRun& run, const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = run.log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << run.log;
        at = found + line.size();
    }
}

inline void keepForReview(const std::string& folder, const std::string& area)
{
    namespace fs = std::filesystem;
    const fs::path review = fs::path(qx::testhost::binDir()) / "../tests/review" / area;
    fs::create_directories(review);
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png")
            fs::copy_file(entry.path(), review / entry.path().filename(), fs::copy_options::overwrite_existing);
}

} // namespace overlay_check
