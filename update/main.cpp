// QuilletUpdate: swaps a portable installation for a staged new version, or
// watches the installer, and restarts the host. It reports only through its
// log and its exit code.

#include "qx/platform/process.h"
#include "qx/platform/startup.h"
#include "qx/platform/sync.h"
#include "update/arguments.h"
#include "update/folder_check.h"
#include "update/host.h"
#include "update/portable_swap.h"
#include "update/update_log.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace {

using namespace qx::update;
namespace platform = qx::platform;

// The leading decimal digits of a text, 0 without any.
platform::ProcessId leadingNumber(const std::string& text)
{
    unsigned long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > UINT32_MAX)
            break;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value > UINT32_MAX ? 0 : static_cast<platform::ProcessId>(value);
}

// A path made absolute against the working folder, links left as they are.
std::string absolutePath(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return path;
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) + "/" + path : path;
}

int updaterMain(int argc, char** argv)
{
    const Arguments arguments = parseArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    setLogPath(arguments.get("--log"));
    if (!arguments.get("--instance").empty())
        instanceName = arguments.get("--instance");
    const std::string app = trimFolder(arguments.get("--app"));
    const std::string stage = trimFolder(arguments.get("--stage"));
    const std::string backup = trimFolder(arguments.get("--backup"));
    const bool portable = arguments.mode == "--portable" && !app.empty() && !stage.empty() && !backup.empty();

    bool anotherUpdate = false;
    platform::ErrorCode markError = 0;
    platform::NamedMutex updating = platform::NamedMutex::create("Local\\Quillet.Updating", &anotherUpdate, &markError);
    // Two swaps of one installation at once would move each other's entries away.
    if (portable && !updating.isValid()) {
        log("cannot mark the update as running (" + std::to_string(markError) + "): nothing replaced");
        return 2;
    }
    if (portable && anotherUpdate) {
        log("another update is running: nothing replaced");
        return 2;
    }

    const platform::ProcessId pid = leadingNumber(arguments.get("--pid"));
    platform::ErrorCode code = platform::error::invalidParameter;
    platform::Process process = pid == 0 ? platform::Process() : platform::Process::open(pid, &code);
    if (!process.isOpen())
        log("cannot hold process " + std::to_string(pid) + " (" + std::to_string(code) + ")");

    if (!arguments.get("--ready").empty())
        platform::NamedEvent::set(arguments.get("--ready"));

    if (portable) {
        // Resolved once, so that links and relative paths mean the same folders throughout.
        const std::string appPath = resolvedPath(app), stagePath = resolvedPath(stage),
                          backupPath = resolvedPath(backup);
        // Nothing is moved, deleted or ended in folders that overlap or are no installation.
        if (const std::string problem = folderProblem(appPath, stagePath, backupPath); !problem.empty()) {
            log("bad folders: " + problem);
            return 1;
        }
        log("portable update of " + appPath);
        return portableSwap(pid, appPath, stagePath, backupPath, process.isOpen() ? &process : nullptr);
    }
    if (arguments.mode == "--watch-setup" && !arguments.get("--start").empty())
        return watchSetup(process.isOpen() ? &process : nullptr, absolutePath(arguments.get("--start")));
    log("bad arguments");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qx::platform::prepareProcess();
    return updaterMain(argc, argv);
}
