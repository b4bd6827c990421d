#pragma once

// What every fit run starts from: the desktop the run names, and the plug-in
// started on it through its launcher under the stand-in host, with a home and
// a data folder of its own, the window probe in it, the desktop's scale and its
// hotkeys' registration answered.

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/fit_desktop.h"
#include "tests/support/window_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

// What a fit run may start the plug-in with besides its locale.
struct FitStart {
    std::string settings = "[Capture]\nLine=false\nHotkey=Ctrl+Alt+A\n"; // capture.ini as the plug-in finds it
    std::string scale; // QT_SCALE_FACTOR; empty: the desktop's
    qx::testhost::json::Object initialize; // more parameters of "initialize"
    std::chrono::milliseconds patience = qx::testhost::StandInHost::answerPatience; // for its answer
};

class FitRun : public ::testing::Test {
protected:
    void SetUp() override;

    std::unique_ptr<qx::testhost::StandInHost> start(const std::string& locale, const FitStart& how = {});
    // Asks the plug-in to shut down and waits for it to end with 0.
    static void shutDown(qx::testhost::StandInHost& host);

    qx::testhost::HostFolder hostFolder;
    qx::testhost::TempFolder home, data;
    qx::testsupport::WindowProbe probe;
    qx::testsupport::FitDesktop desktop;
};
