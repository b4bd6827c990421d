// A recording whose monitor is switched off while it runs, through the real
// plug-in on two RandR monitors: it ends as a failure that says so, and what
// was recorded stays.
#include "tests/capture/screen/x_display.h"
#include "tests/capture/shell/controller_run.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"

#include "mp4_probe.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace qx::testhost;

namespace {

constexpr QRect leftMonitor(0, 0, 960, 1080);
constexpr QRect rightMonitor(960, 0, 960, 1080);

class MonitorLostRun : public ControllerRun {
protected:
    void SetUp() override
    {
        display.setMonitor("left", leftMonitor, true);
        display.setMonitor("right", rightMonitor, false);
        display.sync();
    }
    // The server as it was, for the next test.
    void TearDown() override
    {
        display.deleteMonitor("right");
        display.deleteMonitor("left");
        display.sync();
    }

    QStringList files(const char* pattern) const { return recordings.entryList({pattern}, QDir::Files); }

    // Whether a window of the process whose title starts so is shown, and whether it has the keyboard.
    static bool windowTitled(pid_t pid, const std::string& start, bool withTheKeyboard = false)
    {
        const std::uint32_t focus = withTheKeyboard ? inputFocus() : 0;
        const std::vector<PluginWindow> windows = pluginWindows(pid);
        return std::any_of(windows.begin(), windows.end(), [&](const PluginWindow& w) {
            return w.title.rfind(start, 0) == 0 && (!withTheKeyboard || w.id == focus);
        });
    }

    // Whether the recording file grew `times` times while watched.
    bool grows(int times)
    {
        qint64 size = 0;
        int growths = 0;
        return eventually(
            [&] {
                const QStringList partial = files("*.partial.mp4");
                const qint64 now = partial.isEmpty() ? 0 : QFileInfo(recordings.filePath(partial.first())).size();
                growths += now > size;
                size = std::max(size, now);
                return growths >= times;
            },
            30s);
    }

    // A recording of part of the right monitor, with some pictures in its file.
    std::unique_ptr<StandInHost> recordOnTheRight()
    {
        EXPECT_TRUE(QDir().mkpath(recordings.path()));
        writeSettings("RecordingCountdown=false\nRecordingCursor=false\nRecordingQuality=0\nRecordingFolder="
            + recordings.path().toStdString() + "\n");
        auto host = start(true);
        const pid_t pid = host->process().pid();
        movePointer(1400, 700);
        host->notify("menu", {{"id", "record"}});
        EXPECT_TRUE(eventually([&] {
            const std::vector<PluginWindow> windows = pluginWindows(pid);
            return std::any_of(windows.begin(), windows.end(), [](const PluginWindow& w) {
                return w.x == rightMonitor.x() && w.width == rightMonitor.width() && w.takesInput;
            });
        })) << host->process().log();
        dragLeft({{1100, 200}, {1300, 350}, {1500, 500}});
        // Enter starts it, pressed once the panel has the keyboard, as a person sees it come.
        EXPECT_TRUE(eventually([&] { return windowTitled(pid, "录屏", true); }))
            << "the focus is on " << inputFocus() << "\n" << host->process().log();
        keys.type({0xff0d});
        EXPECT_TRUE(grows(2)) << host->process().log();
        return host;
    }

    XKeys keys;
    screen_test::XDisplay display;
    QDir recordings{QString::fromStdString(data / "recordings")};
};

} // namespace

TEST_F(MonitorLostRun, SwitchingTheRecordedMonitorOffEndsTheRecordingAsAFailureAndKeepsWhatWasRecorded)
{
    auto host = recordOnTheRight();
    ASSERT_FALSE(HasFailure());
    const pid_t pid = host->process().pid();

    display.deleteMonitor("right");
    display.sync();
    EXPECT_TRUE(host->process().waitForLog("录制屏幕已断开或关闭", 20s)) << host->process().log();
    ASSERT_TRUE(eventually([&] { return files("*.mp4").size() == 1 && files("*.partial.mp4").isEmpty(); }, 20s))
        << host->process().log();
    EXPECT_GE(forEachFrame(recordings.filePath(files("*.mp4").first()), [](const QImage&, double) {}), 2);
    // The panel stays to show the failure beside the kept file.
    EXPECT_TRUE(windowTitled(pid, "录屏"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(MonitorLostRun, SwitchingAnotherMonitorOffLeavesTheRecordingRunning)
{
    auto host = recordOnTheRight();
    ASSERT_FALSE(HasFailure());

    display.deleteMonitor("left");
    display.sync();
    // Still recording well after the screens were told.
    EXPECT_TRUE(grows(4)) << host->process().log();
    ASSERT_EQ(files("*.partial.mp4").size(), 1u) << host->process().log();
    keys.type({0xff1b}); // Escape stops and saves
    ASSERT_TRUE(eventually([&] { return files("*.mp4").size() == 1 && files("*.partial.mp4").isEmpty(); }, 20s))
        << host->process().log();
    EXPECT_EQ(host->process().log().find("录制屏幕已断开或关闭"), std::string::npos) << host->process().log();
    EXPECT_GE(forEachFrame(recordings.filePath(files("*.mp4").first()), [](const QImage&, double) {}), 4);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}
