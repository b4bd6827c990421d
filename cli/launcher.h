#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Seeing, ageing and starting the host, through hooks a test can replace.
namespace qx::cli {

struct Launcher {
    std::function<bool()> isRunning;
    std::function<bool()> start;
    // Milliseconds since the oldest running host started; may be empty.
    std::function<std::optional<std::uint64_t>()> hostAge;
};

// With QX_TEST_START set, `start` only creates the file it names and no age is known.
Launcher systemLauncher(std::string instanceName);

bool hostRunning(std::string_view mutexName);
std::optional<std::uint64_t> hostAgeMs();

struct StartSteps {
    std::function<bool()> runScheduledTask;
    std::function<bool()> isElevated;
    std::function<std::string()> findHostExecutable;
    std::function<bool(const std::string&)> launchHostExecutable;
};
StartSteps systemStartSteps();
// The host's service first; else, unless elevated, its executable with "--background".
bool startHost(const StartSteps& steps);

// `systemctl --user start quillet.service`, done within 5 s with exit code 0.
bool runScheduledTask();
bool isElevated();
// "Quillet" beside qx, or in the folder above a "bin" folder, or the program
// of the autostart Run value when it is an absolute path to a "Quillet".
std::string findHostExecutable();
// The path of the Run value's command: the quoted text, or the text before the first blank.
std::string runValueProgram(std::string_view command);
bool launchHostExecutable(const std::string& path);

} // namespace qx::cli
