#pragma once

#include "qx/platform/errors.h"
#include "qx/platform/process.h"

#include <string>
#include <vector>

// Whether a host runs, starting it, waiting for it to come up, and the
// installer-watch mode.
namespace qx::update {

// The mutex a running host holds; "--instance" replaces it.
extern std::string instanceName;

inline constexpr const char* hostWindowClass = "Quillet.MessageWindow";

// A host runs when its instance mutex exists, or when it cannot be looked at
// (access denied: a host with other rights).
bool hostRunning();

// How programs are started: directly, or with the rights a program asks for.
// There is no elevation prompt on this platform, so the direct start never
// asks for one; tests put in a starter that does.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    virtual platform::Process start(const std::string& executable, const std::vector<std::string>& arguments,
        const std::string& workingFolder, platform::ErrorCode* errorOut);
    // Starts through the system's consent prompt; cancelled (1223) when the
    // user refuses it.
    virtual platform::Process startElevated(const std::string& executable, const std::vector<std::string>& arguments,
        const std::string& workingFolder, platform::ErrorCode* errorOut);
};

ProgramStarter& systemStarter();

struct StartResult {
    platform::Process process;
    bool declined = false; // the user refused the elevation prompt
};

// Starts `executable --background` in its own session, in `workingFolder`
// (empty: ours).
StartResult startHost(
    const std::string& executable, const std::string& workingFolder, ProgramStarter& starter = systemStarter());

// True when a top-level window of the host window class owned by `process`
// turns up within 180 s (looked for every 250 ms); false when the process
// ends first or the time runs out.
bool waitForWindow(platform::Process& process);

// The installer-watch mode: waits for the installer (when given), then 8 s,
// and starts `start` when no host runs. Returns 0.
int watchSetup(platform::Process* installer, const std::string& start);

} // namespace qx::update
