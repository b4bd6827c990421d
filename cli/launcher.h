#pragma once

#include "cli/autostart_entry.h"

#include "qx/platform/errors.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Seeing, ageing and starting the host, through hooks a test can replace.
namespace qx::cli {

// How an attempt to get the host started ended.
struct StartOutcome {
    enum class Kind {
        Started, // the start was issued (the host may not be ready yet)
        NothingFound, // no user service started; no autostart entry and no program were found
        Elevated, // no user service started, and an elevated qx starts nothing itself
        NotLaunched, // `program` was found but did not start, for `error`
    };
    Kind kind = Kind::NothingFound;
    std::string program;
    platform::ErrorCode error = platform::error::success;
};

struct Launcher {
    std::function<bool()> isRunning;
    std::function<StartOutcome()> start;
    // Milliseconds since the oldest running host started; may be empty.
    std::function<std::optional<std::uint64_t>()> hostAge;
};

// With QX_TEST_START set, `start` only creates the file it names and no age is known.
Launcher systemLauncher(std::string instanceName);

bool hostRunning(std::string_view mutexName);
std::optional<std::uint64_t> hostAgeMs();

// The steps of a start; a source of host programs left empty has none.
struct StartSteps {
    std::function<bool()> runUserService;
    std::function<bool()> isElevated;
    std::function<std::string()> userServiceProgram;
    std::function<std::optional<HostCommand>()> findAutostartCommand;
    std::function<std::string()> findHostExecutable;
    std::function<platform::ErrorCode(const HostCommand&)> launch;
};
StartSteps systemStartSteps();

// A place qx's start rule takes the host from.
struct HostCandidate {
    enum class Source {
        userService, // started by the user's service manager, never by qx itself
        autostart,
        executable, // "Quillet" beside qx or above its bin folder, with "--background"
    };
    Source source;
    HostCommand command;
};
// The host programs qx's start rule names, in the order it tries them: the
// user service's, the autostart entry's, then the executable's. What starts
// the host also tells whether a pipe's server is the host.
std::vector<HostCandidate> hostCandidates(const StartSteps& steps);

// The host's user service first; else, unless elevated, the other candidates
// in their order until one is launched.
StartOutcome startHost(const StartSteps& steps);

// `systemctl --user start quillet.service`, done within 5 s with exit code 0.
bool runUserService();
bool isElevated();
// "Quillet" beside qx, or in the folder above a "bin" folder.
std::string findHostExecutable();
// Starts the command detached from qx, never through a shell.
platform::ErrorCode launchHostCommand(const HostCommand& command);

} // namespace qx::cli
