/*
 * Lists the shared data folders named by the environment and reads single files from them into
 * memory. Reading resolves the path, opens the result and reads it under a time limit; a failure
 * at one of these steps gives nullopt.
 */
#include "extract/data_files.h"

#include "qx/platform/files.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace qx::extract {

namespace {

constexpr std::chrono::milliseconds readTimeLimit{1000};

std::string environment(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset, so the fallback applies.
    return value && *value ? std::string(value) : fallback;
}

} // namespace

std::vector<std::filesystem::path> dataFolders()
{
    std::vector<std::filesystem::path> folders{
        environment("XDG_DATA_HOME", environment("HOME", "/") + "/.local/share")};
    std::stringstream list(environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    for (std::string folder; std::getline(list, folder, ':');)
        if (!folder.empty())
            folders.emplace_back(folder);
    return folders;
}

std::optional<std::string> readDataFile(const std::filesystem::path& path, std::uint64_t limit)
{
    char target[PATH_MAX];
    // Links are resolved before opening, so a missing file or a dangling link ends here.
    if (!::realpath(path.c_str(), target))
        return std::nullopt;
    std::uint64_t size = 0;
    const platform::FileHandle file = platform::openRegularFile(target, limit, &size);
    if (!file.isValid())
        return std::nullopt;
    std::string bytes(size, '\0');
    std::uint64_t read = 0;
    if (platform::readUpTo(file.get(), bytes.data(), size, &read, readTimeLimit) != platform::error::success)
        return std::nullopt;
    // Fewer bytes may arrive than the size taken at opening; the unread tail is cut off.
    bytes.resize(read);
    return bytes;
}

} // namespace qx::extract
