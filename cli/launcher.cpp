#include "cli/launcher.h"

#include "cli/command_table.h"
#include "cli/environment.h"

#include "qx/platform/identity.h"
#include "qx/platform/process.h"
#include "qx/platform/registry.h"
#include "qx/platform/spawn.h"
#include "qx/platform/sync.h"

#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace qx::cli {

namespace {

constexpr std::string_view hostName = "Quillet";
constexpr std::string_view runKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Now in the process list's unit: 100 ns ticks since 1601-01-01 UTC.
std::uint64_t nowTicks()
{
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100)
        + 116444736000000000ULL;
}

std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return path;
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool namesTheHost(const std::string& path)
{
    return !path.empty() && path[0] == '/' && path.substr(path.rfind('/') + 1) == hostName
        && pathKind(path) == PathKind::File;
}

} // namespace

Launcher systemLauncher(std::string instanceName)
{
    Launcher launcher;
    launcher.isRunning = [name = std::move(instanceName)] { return hostRunning(name); };
    std::string testStart = envValue("QX_TEST_START");
    if (!testStart.empty()) {
        launcher.start = [testStart] {
            int fd = ::open(testStart.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                return false;
            ::close(fd);
            return true;
        };
        return launcher;
    }
    launcher.start = [] { return startHost(systemStartSteps()); };
    launcher.hostAge = hostAgeMs;
    return launcher;
}

bool hostRunning(std::string_view mutexName)
{
    platform::ErrorCode error = platform::error::success;
    if (platform::NamedMutex::exists(mutexName, &error))
        return true;
    return error == platform::error::accessDenied;
}

std::optional<std::uint64_t> hostAgeMs()
{
    const std::uint64_t now = nowTicks();
    const std::uint32_t uid = static_cast<std::uint32_t>(::getuid());
    std::optional<std::uint64_t> oldest;
    for (const platform::ProcessInfo& process : platform::listProcesses()) {
        if (process.name != hostName || process.userId != uid || process.startTime == 0 || process.startTime > now)
            continue;
        std::uint64_t age = (now - process.startTime) / 10000;
        if (!oldest || age > *oldest)
            oldest = age;
    }
    return oldest;
}

StartSteps systemStartSteps()
{
    return {runScheduledTask, isElevated, findHostExecutable, launchHostExecutable};
}

bool startHost(const StartSteps& steps)
{
    if (steps.runScheduledTask())
        return true;
    if (steps.isElevated())
        return false;
    std::string path = steps.findHostExecutable();
    if (path.empty())
        return false;
    return steps.launchHostExecutable(path);
}

bool runScheduledTask()
{
    std::string systemctl;
    for (const char* candidate : {"/usr/bin/systemctl", "/bin/systemctl"}) {
        if (pathKind(candidate) == PathKind::File) {
            systemctl = candidate;
            break;
        }
    }
    if (systemctl.empty())
        return false;
    platform::Process process = platform::spawn({systemctl, {"--user", "start", "quillet.service"}});
    if (!process.isOpen())
        return false;
    if (!process.wait(5000)) {
        process.terminate();
        process.wait(1000);
        process.exitCode();
        return false;
    }
    auto code = process.exitCode();
    return code && *code == 0;
}

bool isElevated()
{
    return platform::isElevated();
}

std::string runValueProgram(std::string_view command)
{
    if (command.starts_with('"')) {
        command.remove_prefix(1);
        return std::string(command.substr(0, command.find('"')));
    }
    return std::string(command.substr(0, command.find(' ')));
}

std::string findHostExecutable()
{
    std::string own = modulePath();
    if (!own.empty()) {
        std::string folder = folderOf(own);
        std::string beside = (folder == "/" ? "" : folder) + "/" + std::string(hostName);
        if (pathKind(beside) == PathKind::File)
            return beside;
        auto slash = folder.rfind('/');
        if (slash != std::string::npos && equalsFolded(std::string_view(folder).substr(slash + 1), "bin")) {
            std::string above = (slash == 0 ? "" : folder.substr(0, slash)) + "/" + std::string(hostName);
            if (pathKind(above) == PathKind::File)
                return above;
        }
    }
    auto value = platform::readRegistryValue(platform::RegistryHive::CurrentUser, runKey, hostName);
    if (!value || value->kind != platform::RegistryKind::String)
        return {};
    std::string path = runValueProgram(value->data);
    return namesTheHost(path) ? path : std::string();
}

bool launchHostExecutable(const std::string& path)
{
    platform::SpawnRequest request(path, {"--background"});
    request.workingFolder = folderOf(path);
    request.detached = true;
    return platform::spawn(request).isOpen();
}

} // namespace qx::cli
