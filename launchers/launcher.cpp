/*
 * Holds the steps the launchers share: getting the host folder and the own path, loading the
 * host's Qt, naming the plug-in library and reporting failure. ownPath() feeds folderOf(), whose
 * result goes to libraryBeside(). useHostQt() has to run before the plug-in library is loaded, or
 * that library could bind to another Qt.
 */
#include "launchers/launcher.h"

#include "qx/platform/module.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qx::launcher {

std::string folderOf(std::string_view path)
{
    // "/opt/q/app" gives "/opt/q"; "/app" gives an empty folder, which libraryBeside() turns into
    // a path in the root again.
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

std::optional<std::string> hostFolderFromEnvironment()
{
    const char* value = std::getenv("QX_APP_DIR");
    if (!value)
        return std::nullopt;
    std::string folder = value;
    if (folder.empty() || folder.size() >= pathLimit)
        return std::nullopt;
    return folder;
}

std::string ownPath(platform::ErrorCode* error)
{
    std::vector<char> buffer(pathLimit);
    // readlink cuts a long path without an error and adds no NUL. A completely filled buffer is
    // therefore refused as possibly cut, and the string is built from the length.
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0 || static_cast<std::size_t>(length) >= buffer.size()) {
        *error = length < 0 ? platform::lastError() : platform::error::insufficientBuffer;
        return {};
    }
    *error = platform::error::success;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

bool holdsQtRuntime(const std::string& folder)
{
    const std::string name = platform::nativeModuleName(qtCoreName);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        // At least one character must follow the dot: "libQt6Core.so.6" matches, "libQt6Core.so."
        // does not.
        if (entryName == name || (entryName.size() > name.size() + 1 && entryName.starts_with(name + "."))) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

platform::ErrorCode useHostQt(const std::string& folder, std::string* loaderMessage)
{
    const std::string core = platform::findModule(folder, qtCoreName);
    if (core.empty())
        return platform::error::success;
    // With a null buffer realpath allocates the result, which is copied and then freed here. The
    // library is loaded by its path with symbolic links resolved.
    char* resolved = ::realpath(core.c_str(), nullptr);
    if (!resolved)
        return platform::lastError();
    const std::string path = resolved;
    std::free(resolved);
    platform::ErrorCode error = platform::error::success;
    // Kept for the life of the process, like the plug-in library itself.
    static platform::Module hostQt;
    hostQt = platform::Module::load(path, &error);
    if (!hostQt.isLoaded())
        *loaderMessage = hostQt.loaderMessage();
    return error;
}

std::string libraryBeside(const std::string& launcherFolder, std::string_view windowsName)
{
    return launcherFolder + "/" + platform::nativeModuleName(windowsName);
}

int launcherFail(std::string_view program, int exitCode, std::string_view message, platform::ErrorCode error)
{
    // A string_view need not end in NUL, so the text is joined into a string before it goes to
    // "%s".
    const std::string head = std::string(program) + ": " + std::string(message);
    if (error != 0)
        std::fprintf(stderr, "%s (error %lu)\n", head.c_str(), static_cast<unsigned long>(error));
    else
        std::fprintf(stderr, "%s\n", head.c_str());
    std::fflush(stderr);
    return exitCode;
}

} // namespace qx::launcher
