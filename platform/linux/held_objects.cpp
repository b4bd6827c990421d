/*
 * Answers from /proc whether a given process holds a named mutex or listens on a named pipe. Both
 * questions are settled by identity and not by name: the object is first reduced to an inode, then
 * the open descriptors of the process are walked until one refers to that inode. A failure on the
 * way, such as a process that has ended or a folder that may not be read, comes out as false, so
 * false means "not seen" and is no proof.
 */
#include "qx/platform/held_objects.h"

#include "qx/platform/runtime.h"
#include "qx/platform/sync.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qx::platform {

namespace {

// The descriptor numbers of a process, empty when its folder cannot be read.
std::vector<std::string> descriptors(ProcessId process)
{
    std::vector<std::string> numbers;
    DIR* folder = ::opendir(("/proc/" + std::to_string(process) + "/fd").c_str());
    if (!folder)
        return numbers;
    while (const dirent* entry = ::readdir(folder)) {
        // Leaves out "." and ".."; the other entries are the descriptor numbers.
        if (entry->d_name[0] != '.')
            numbers.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return numbers;
}

// The kernel lists a file lock held through a descriptor as a "lock:" line in its fdinfo. A file
// that cannot be opened yields no lines and so false.
bool holdsLock(ProcessId process, const std::string& descriptor)
{
    std::ifstream info("/proc/" + std::to_string(process) + "/fdinfo/" + descriptor);
    for (std::string line; std::getline(info, line);) {
        if (line.rfind("lock:", 0) == 0)
            return true;
    }
    return false;
}

// The inodes of the listening Unix sockets bound to `path`.
std::vector<std::string> listeningSocketInodes(const std::string& path)
{
    constexpr unsigned long acceptsConnections = 0x10000;
    std::vector<std::string> inodes;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line); // the column names
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, inode, bound;
        // A line that lacks one of the seven columns is skipped. A socket without a path passes,
        // but its empty `bound` matches nothing.
        if (!(fields >> slot >> references >> protocol >> flags >> type >> state >> inode))
            continue;
        // The path is the rest of the line after one space, spaces and all.
        std::getline(fields, bound);
        // The flags column is hexadecimal without a prefix, hence base 16. The flag tells the
        // listener from connected sockets that carry the same path.
        if (bound == " " + path && (std::strtoul(flags.c_str(), nullptr, 16) & acceptsConnections))
            inodes.push_back(inode);
    }
    return inodes;
}

std::string linkTarget(const std::string& link)
{
    char buffer[256];
    // readlink writes no terminating zero, so the length comes from its result.
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

bool processHoldsMutex(ProcessId process, std::string_view name)
{
    const std::string path = namedObjectPath(name, ".mutex");
    // lstat looks at the entry itself, so a symbolic link in the mutex's place is not followed.
    struct stat mutex { };
    if (path.empty() || ::lstat(path.c_str(), &mutex) != 0)
        return false;
    const std::string fdFolder = "/proc/" + std::to_string(process) + "/fd/";
    for (const std::string& descriptor : descriptors(process)) {
        struct stat open { };
        // stat follows the /proc link to the open file. Inode numbers are unique only within one
        // device, so both must agree, and an open file without a lock does not count as holding.
        if (::stat((fdFolder + descriptor).c_str(), &open) == 0 && open.st_dev == mutex.st_dev
            && open.st_ino == mutex.st_ino && holdsLock(process, descriptor))
            return true;
    }
    return false;
}

bool processServesPipe(ProcessId process, std::string_view name)
{
    const std::string path = runtimePath(name);
    if (path.empty())
        return false;
    const std::vector<std::string> inodes = listeningSocketInodes(path);
    if (inodes.empty())
        return false;
    const std::string fdFolder = "/proc/" + std::to_string(process) + "/fd/";
    for (const std::string& descriptor : descriptors(process)) {
        const std::string target = linkTarget(fdFolder + descriptor);
        for (const std::string& inode : inodes) {
            if (target == "socket:[" + inode + "]")
                return true;
        }
    }
    return false;
}

} // namespace qx::platform
