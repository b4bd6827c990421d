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
#include <string>

namespace qx::testhost {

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

    QStringList files(const char* pattern) const { return recordings.entryList({pattern}, QDir::Files); }

    qx::testsupport::WindowProbe probe;
    HostFolder hostFolder;
    TempFolder home, data;
    QDir recordings{QString::fromStdString(data / "recordings")};
};

} // namespace qx::testhost
