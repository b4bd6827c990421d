#pragma once

// One overlay check of the preview run, started as the launcher starts it.

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace overlay_check {

struct CheckRun {
    int code = -1;
    std::string log; // preview.log
    std::string folder;

    bool has(const std::string& line) const { return log.find(line) != std::string::npos; }
    // The number of lines that begin with `prefix`.
    int count(const std::string& prefix) const
    {
        int found = 0;
        for (std::size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
            found += at == 0 || log[at - 1] == '\n';
        return found;
    }
    QImage picture(const std::string& name) const { return QImage(QString::fromStdString(folder + "/" + name)); }
};

// `QuilletCapture --preview-capture-tools <folder> <check> [extra]`, with
// QX_PREVIEW_FAULT set to `fault` when it is not empty.
inline CheckRun runCheck(const qx::testhost::HostFolder& host, const std::string& folder,
    std::vector<std::string> check, const std::string& fault = {},
    std::chrono::seconds timeout = std::chrono::seconds(240))
{
    std::vector<std::string> arguments = {"--preview-capture-tools", folder};
    arguments.insert(arguments.end(), check.begin(), check.end());
    qx::testhost::PluginProcess::Options options
        = qx::testhost::StandInHost::launcher("QuilletCapture", host.path(), arguments);
    if (!fault.empty())
        options.environment["QX_PREVIEW_FAULT"] = fault;
    qx::testhost::PluginProcess process(options);
    process.closeInput();
    CheckRun run;
    run.code = process.waitExit(timeout).value_or(-1);
    run.folder = folder;
    const std::string log = folder + "/preview.log";
    run.log = std::filesystem::exists(log) ? qx::testhost::readFile(log) : process.fullLog();
    return run;
}

// Keeps the run's pictures with the build's review pictures of `area`.
inline void keepForReview(const CheckRun& run, const std::string& area)
{
    namespace fs = std::filesystem;
    const fs::path review = fs::path(qx::testhost::binDir()) / "../tests/review" / area;
    fs::create_directories(review);
    for (const auto& entry : fs::directory_iterator(run.folder))
        if (entry.path().extension() == ".png")
            fs::copy_file(entry.path(), review / entry.path().filename(), fs::copy_options::overwrite_existing);
}

} // namespace overlay_check
