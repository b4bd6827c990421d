// The files the checks write beside their pictures, with a FIFO, a link to a
// file of the test's own on a full disk, or a folder in a file's place, and a
// whole output folder on a full disk: each file is put in its place whole or
// left out, never written through a link or into a FIFO, and the check ends.
// And a check killed while its second process shows the page leaves nothing.

#include "tests/capture/preview/check_outputs.h"

#include "qx/platform/process.h"
#include "qx/platform/window_list.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <csignal>

using namespace check_outputs;
using qx::testhost::HostFolder;
using qx::testhost::TempFolder;

namespace {

QJsonObject jsonOf(const fs::path& path)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(qx::testhost::readFile(path))).object();
}

} // namespace

TEST(CheckOutputs, EachOutputTakesThePlaceOfWhatStandsThereAndTheCheckEnds)
{
    const Case cases[] = {
        // At 1.25 the annotation layer has rectangles off whole pixels: the lists are not empty.
        {"edge lists", {"--preview-capture-tools", "", "--edges", "--scale", "1.25"},
            {{"rect-selected.png.edges.txt", Obstacle::Fifo}, {"bezier.png.edges.txt", Obstacle::LinkOntoAFullDisk}},
            30s, {"rect-selected.png", "bezier.png"},
            [](const fs::path& folder) {
                return qx::testhost::readFile(folder / "rect-selected.png.edges.txt").starts_with("l=")
                    && qx::testhost::readFile(folder / "bezier.png.edges.txt").starts_with("l=");
            }},
        {"arrow performance", {"--preview-capture-tools", "", "--arrow-performance"},
            {{"arrow-performance.json", Obstacle::Fifo}}, 60s, {"arrow-performance.png"},
            [](const fs::path& folder) {
                return jsonOf(folder / "arrow-performance.json").value("curvedArrows").toInt() == 16;
            },
            {0, 4}},
        {"brush performance", {"--preview-capture-tools", "", "--brush-performance"},
            {{"performance.json", Obstacle::LinkOntoAFullDisk}}, 60s, {"performance-overlay.png"},
            [](const fs::path& folder) { return jsonOf(folder / "performance.json").value("samples").toInt() > 0; },
            {0, 4}},
        {"long capture diagnostics in a FIFO", {"--preview-long-capture", ""}, {{"diagnostics.txt", Obstacle::Fifo}},
            60s, {"result.png"},
            [](const fs::path& folder) {
                return qx::testhost::readFile(folder / "diagnostics.txt")
                    .starts_with("Quillet long screenshot diagnostics\n");
            }},
        {"long capture diagnostics through a link", {"--preview-long-capture", "", "--copy"},
            {{"diagnostics.txt", Obstacle::LinkOntoAFullDisk}}, 60s, {"result.png"}, nullptr},
        // A copy that cannot take its place is left out, told once, and the run still passes.
        {"long capture diagnostics over a folder", {"--preview-long-capture", ""},
            {{"diagnostics.txt", Obstacle::Folder}}, 60s, {"result.png"}, nullptr},
        {"the recording check's file in place of a folder", {"--preview-recording", "", "--auto", "--failure-ui"},
            {{"not-a-folder", Obstacle::Fifo}}, 60s, {"validation-error.png"}, nullptr},
    };
    const HostFolder host;
    for (const Case& c : cases)
        expectTheCheckEndsWithItsOutputsWhole(host, c);
}

// Nothing fits: the check fails, tells which files were not written, and
// leaves no empty or partial file behind, the log (empty) and the filler aside.
TEST(CheckOutputs, AFullFolderFailsTheCheckAndLeavesNoPartOfAnyFile)
{
    const struct {
        const char* name;
        std::vector<std::string> check;
        std::vector<const char*> notWritten;
    } cases[] = {
        {"edge lists", {"--edges", "--scale", "1.25"},
            {"rect-selected.png.edges.txt", "spotlight-freehand.png.edges.txt"}},
        {"arrow performance", {"--arrow-performance"}, {"arrow-performance.json"}},
    };
    const HostFolder host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder out;
        qx::testsupport::SmallDisk disk(out.path(), "1m");
        ASSERT_TRUE(disk.mounted());
        ASSERT_TRUE(disk.fill());
        std::vector<std::string> arguments = {"--preview-capture-tools", out.path()};
        arguments.insert(arguments.end(), c.check.begin(), c.check.end());
        const Outcome run = runWithin(host, arguments, 90s);
        EXPECT_EQ(run.code, 4) << run.log;
        for (const char* file : c.notWritten)
            EXPECT_NE(run.log.find("NOT written " + (out / file) + ": "), std::string::npos) << file << "\n" << run.log;
        for (const auto& entry : fs::directory_iterator(out.path())) {
            const std::string name = entry.path().filename();
            EXPECT_TRUE(name == ".filler" || (name == "preview.log" && fs::file_size(entry.path()) == 0)) << name;
        }
    }
}

TEST(CheckOutputs, AKilledAutomaticLongCaptureLeavesNoPageBehind)
{
    const std::string title = "Quillet long capture test — Quillet";
    // The processes of the windows that show the page.
    const auto pages = [&] {
        std::vector<qx::platform::ProcessId> shown;
        for (const auto& window : qx::platform::listTopLevelWindows())
            if (window.title == title)
                shown.push_back(window.processId);
        return shown;
    };
    const HostFolder host;
    const TempFolder out;
    qx::testhost::PluginProcess check(qx::testhost::StandInHost::launcher(
        "QuilletCapture", host.path(), {"--preview-long-capture", out / "auto", "--auto"}));
    check.closeInput();
    // The page shows in the second process, and the capture has begun.
    const auto second = [&] {
        for (const qx::platform::ProcessId shown : pages())
            if (shown != 0 && shown != qx::platform::ProcessId(check.pid()))
                return shown;
        return qx::platform::ProcessId(0);
    };
    ASSERT_TRUE(waitUntil([&] { return second() != 0; }, 60s)) << check.log();
    ASSERT_TRUE(check.waitForLog("Long screenshot: ", 30s)) << check.log();
    const qx::platform::ProcessId page = second();
    const std::uint64_t started = qx::platform::processStartTime(page);
    ASSERT_NE(started, 0u);

    check.kill(SIGKILL);
    const auto pageRuns = [&] {
        for (const auto& process : qx::platform::listProcesses())
            if (process.id == page && process.startTime == started)
                return true;
        return false;
    };
    const bool gone = waitUntil([&] { return !pageRuns() && pages().empty(); }, 3s);
    EXPECT_TRUE(gone) << "the page's process " << page << (pageRuns() ? " still runs" : " ended, its window is left");
    EXPECT_EQ(check.waitExit(10s), 128 + SIGKILL);
}
