#pragma once

#include "qx/platform/process.h"
#include "update/services.h"

#include <string>

// Whether a host runs, starting it, waiting for it to come up, and the
// installer-watch mode.
namespace qx::update {

// The mutex a running host holds; "--instance" replaces it.
extern std::string instanceName;

inline constexpr const char* hostWindowClass = "Quillet.MessageWindow";

// A host runs when its instance mutex exists, or when it cannot be looked at
// (access denied: a host with other rights).
bool hostRunning();

struct StartResult {
    platform::Process process;
    bool declined = false; // the user refused the elevation prompt
};

// Starts `executable --background` in its own session, in `workingFolder`
// (empty: ours).
StartResult startHost(
    const std::string& executable, const std::string& workingFolder, ProgramStarter& starter = systemStarter());

// True when the started host comes up (`HostProbe::hostUp`) within 180 s,
// looked at every 250 ms; false when the process ends first or the time runs
// out.
bool waitForWindow(platform::Process& process, const Services& services = {});

// The installer-watch mode: waits for the installer (when given), then 8 s,
// and starts `start` when no host runs. Returns 0.
int watchSetup(platform::Process* installer, const std::string& start, const Services& services = {});

} // namespace qx::update
