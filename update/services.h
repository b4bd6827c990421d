#pragma once

#include "qx/platform/errors.h"
#include "qx/platform/process.h"

#include <string>
#include <vector>

// What the updater waits on and looks at: time, the signs of a host, and how
// programs start. Tests put in their own, so that waits of minutes run at once.
namespace qx::update {

class Clock {
public:
    virtual ~Clock() = default;
    virtual void sleep(int ms);
    // Waits up to `ms` (negative: no limit) for the process to end; true when it has.
    virtual bool waitForEnd(const platform::Process& process, int ms);
};

class HostProbe {
public:
    virtual ~HostProbe() = default;
    // The instance test (`hostRunning`).
    virtual bool hostRunning();
    // Whether a host just started is up: it holds the instance mutex, serves
    // the host's pipe, or shows its message window where a display exists.
    virtual bool hostUp(const platform::Process& process);
};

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

Clock& systemClock();
HostProbe& systemProbe();
ProgramStarter& systemStarter();

struct Services {
    Clock& clock = systemClock();
    HostProbe& probe = systemProbe();
    ProgramStarter& starter = systemStarter();
};

} // namespace qx::update
