#pragma once

// Runs one capture-tools check as the launcher starts it, with the lines it
// logged, and keeps its pictures with the build's review pictures.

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
    // The text stands in the log with the end of its line after it.
    bool hasLine(const std::string& line) const { return has(line + "\n"); }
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

// A scale an overlay check runs at ("--scale") and the size of its pictures
// there, over the stand-in desktop of 1280 x 800.
struct Scale {
    const char* scale;
    QSize picture;
};
inline const Scale overlayScales[] = {{"1", {1280, 800}}, {"1.5", {1920, 1200}}};

// `QuilletCapture <arguments>` writing into `folder`, with QX_PREVIEW_FAULT
// set to `fault` when it is not empty.
inline CheckRun runPreview(const qx::testhost::HostFolder& host, const std::string& folder,
    const std::vector<std::string>& arguments, const std::string& fault = {},
    std::chrono::seconds timeout = std::chrono::seconds(240))
{
    qx::testhost::PluginProcess::Options options
        = qx::testhost::StandInHost::launcher("QuilletCapture", host.path(), arguments);
    if (!fault.empty())
        options.environment["QX_PREVIEW_FAULT"] = fault;
    else
        options.unset.push_back("QX_PREVIEW_FAULT");
    qx::testhost::PluginProcess process(options);
    process.closeInput();
    CheckRun run;
    run.code = process.waitExit(timeout).value_or(-1);
    run.folder = folder;
    const std::string log = folder + "/preview.log";
    run.log = std::filesystem::exists(log) ? qx::testhost::readFile(log) : process.fullLog();
    return run;
}

// `QuilletCapture --preview-capture-tools <folder> <check> [extra]`, with
// QX_PREVIEW_FAULT set to `fault` when it is not empty.
inline CheckRun runCheck(const qx::testhost::HostFolder& host, const std::string& folder,
    std::vector<std::string> check, const std::string& fault = {},
    std::chrono::seconds timeout = std::chrono::seconds(240))
{
    std::vector<std::string> arguments = {"--preview-capture-tools", folder};
    arguments.insert(arguments.end(), check.begin(), check.end());
    return runPreview(host, folder, arguments, fault, timeout);
}

// Every text stands in the log.
inline void expectAll(const CheckRun& run, const std::vector<std::string>& texts)
{
    for (const std::string& text : texts)
        EXPECT_TRUE(run.has(text)) << text << "\n" << run.log;
}

// Every text stands in the log with the end of its line after it.
inline void expectAllLines(const CheckRun& run, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        EXPECT_TRUE(run.hasLine(line)) << line << "\n" << run.log;
}

// A run that a fault broke: its exit code and the texts that tell it.
inline void expectFailure(const CheckRun& run, int code, const std::vector<std::string>& texts)
{
    EXPECT_EQ(run.code, code) << run.log;
    expectAll(run, texts);
}

// Every named picture of the run's folder is of this size.
inline void expectPictureSizes(const CheckRun& run, const std::vector<std::string>& names, QSize size)
{
    for (const std::string& name : names)
        EXPECT_EQ(run.picture(name).size(), size) << name;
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

// Keeps the pictures of a run's folder with the build's review pictures of `area`.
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
