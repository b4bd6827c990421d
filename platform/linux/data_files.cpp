/*
 * Lists the XDG data folders and reads files whole within a size and a time limit; readDataFile
 * opens its file through openDataFile.
 */
#include "qx/platform/data_files.h"

#include "qx/platform/files.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace qx::platform {

namespace {

constexpr std::chrono::milliseconds readTimeLimit{1000};

std::string environment(const char* name, const std::string& fallback)
{
    // An empty variable counts as unset.
    const char* value = std::getenv(name);
    return value && *value ? std::string(value) : fallback;
}

} // namespace

std::vector<std::string> dataFolders()
{
    // The user's own folder comes first, so a search in list order finds its files before the
    // system's.
    std::vector<std::string> folders{environment("XDG_DATA_HOME", environment("HOME", "/") + "/.local/share")};
    std::stringstream list(environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    for (std::string folder; std::getline(list, folder, ':');)
        if (!folder.empty())
            folders.push_back(folder);
    return folders;
}

FileHandle openDataFile(const std::string& path, std::uint64_t limit, std::uint64_t* sizeOut)
{
    char target[PATH_MAX];
    // Links are followed here, so openRegularFile gets the final target; a path that does not
    // resolve gives an invalid handle.
    if (!::realpath(path.c_str(), target))
        return {};
    return openRegularFile(target, limit, sizeOut);
}

std::optional<std::string> readDataFile(const std::string& path, std::uint64_t limit)
{
    std::uint64_t size = 0;
    const FileHandle file = openDataFile(path, limit, &size);
    if (!file.isValid())
        return std::nullopt;
    std::string bytes(size, '\0');
    std::uint64_t read = 0;
    if (readUpTo(file.get(), bytes.data(), size, &read, readTimeLimit) != error::success)
        return std::nullopt;
    // The file may yield fewer bytes than its size promised; the zeros left over are cut off.
    bytes.resize(read);
    return bytes;
}

} // namespace qx::platform
