#pragma once

#include <string>

// The capture launcher: finds the host folder, loads QuilletCaptureApp
// beside itself and calls the export its arguments choose.
namespace qx::launcher {

struct CaptureArguments {
    bool preview = false; // some argument begins with "--preview-"
    bool worker = false; // some argument is "--recording-worker"; wins over preview
    std::string appDir; // the argument after the last "--app-dir"
};

CaptureArguments parseCaptureArguments(int argc, const char* const* argv);

// The program's body; the result is the exit code.
int captureLauncherMain(int argc, const char* const* argv);

} // namespace qx::launcher
