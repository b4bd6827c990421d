#pragma once

// Recordings made as a person makes them, through the real launcher and
// library under the stand-in host: the region picked with the pointer, the
// recording started with Enter on the panel and stopped with Escape.

#include "tests/capture/shell/controller_run.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/window_probe.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qx::testhost {

// The recording panel as the screen shows it: the process's window with the
// panel's title in the process's language; none while it is not shown.
std::optional<PluginWindow> shownPanel(const qx::testsupport::WindowProbe& probe, pid_t pid);

// A tip of a panel's button, as the process and as the screen show it.
struct ShownTip {
    qx::testsupport::ProbeWindow window;
    PluginWindow onScreen;
};
// Moves the pointer onto the named control of the panel (at `scale` screen
// pixels to the plug-in's unit) and waits until its tip shows; none when the
// control is not shown or no tip came.
std::optional<ShownTip> hoverForTip(const qx::testsupport::WindowProbe& probe, pid_t pid,
    const qx::testsupport::ProbeWindow& panel, const PluginWindow& onScreen, double scale, const QString& control);
// Moves the pointer to `away` and waits until no tip shows.
bool tipsGone(const qx::testsupport::WindowProbe& probe, QPoint away);

class RecordingRun : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(recordings.path())); }

    // The plug-in started with the recording settings `settings` ("Key=value"
    // lines after the defaults: no countdown, no pointer, small files, this
    // test's folder) and `environment` added to its own.
    std::unique_ptr<StandInHost> start(
        const std::string& settings, const std::map<std::string, std::string>& environment = {});
    // Picks a region; returns once the recording panel has the keyboard.
    void openPanel(StandInHost& host);
    // Picks a region and starts recording it; returns once the panel shows
    // the recording running (its first picture is taken).
    void startRecording(StandInHost& host);
    // Stops with Escape; the saved recording once it is there, else empty.
    QString stopRecording(StandInHost& host);
    // Records for this long, as a person waits.
    static void recordFor(std::chrono::milliseconds time);
    // Starts the plug-in and a recording, waits for two fragments of pictures
    // in its take, then kills the plug-in (and its worker when `workerToo`).
    void interruptRecording(bool workerToo);

    QStringList files(const char* pattern) const { return recordings.entryList({pattern}, QDir::Files); }

    std::string locale = "zh"; // the language the host starts the plug-in in
    qx::testsupport::WindowProbe probe;
    HostFolder hostFolder;
    TempFolder home, data;
    QDir recordings{QString::fromStdString(data / "recordings")};
};

} // namespace qx::testhost
