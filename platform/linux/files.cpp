/*
 * Linux file operations over raw system calls: replacing and moving files, writing them
 * atomically, opening and reading within bounds, removing trees and finding which processes have a
 * file open. Durable changes keep one order: flush the data, give it its final name by rename or
 * link, then flush the folder that holds the name. Checks on an opened file use its descriptor,
 * and removals work relative to an open folder, so a path that changes between two calls does not
 * redirect them. The state shared between calls is one atomic counter for temporary names.
 */
#include "qx/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

namespace qx::platform {

namespace {

// Callers may pass null when they do not want the code, so results go out through here rather than
// by a direct write.
void setError(ErrorCode* out, ErrorCode code)
{
    if (out)
        *out = code;
}

// Works on the text alone: "a" gives ".", "/a" gives "/" and "/a/b" gives "/a". With a trailing
// slash, "/a/b/" gives "/a/b", which is why removeTree and makeFolders strip such slashes first.
std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Empty for a path that ends in a slash; processName checks for that before it uses the result.
std::string nameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Stops at one character so that the root survives: "//" becomes "/", while "a//" becomes "a".
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// A signal can interrupt fsync before it is done, so EINTR repeats the flush instead of reporting
// a failure.
ErrorCode syncFd(int fd)
{
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // Some file systems cannot flush a folder; the rename itself is done.
    return rc == 0 || errno == EINVAL ? error::success : lastError();
}

ErrorCode syncFolderOf(const std::string& path)
{
    return syncPath(parentOf(path));
}

// fsync of what `fd` is, when that holds data of its own: a regular file or a
// folder. A FIFO or a device has nothing to flush.
ErrorCode syncOpened(int fd)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return lastError();
    return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? syncFd(fd) : error::success;
}

// Flushes an entry about to be moved: never through a symlink (the link
// itself moves, and holds no data to flush; it may dangle) and without
// waiting on a FIFO.
ErrorCode syncEntry(const std::string& path)
{
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!file.isValid())
        return errno == ELOOP ? error::success : lastError();
    return syncOpened(file.get());
}

// Each folder level in removeAt keeps a descriptor and a stack frame alive until its contents are
// gone, so this bounds both. The top entry has depth 0; a folder at depth 512 is refused, and the
// folders above it then stay too.
constexpr int maxTreeDepth = 512;

// Removes one entry relative to an open folder and calls itself for the children, with the folder
// just opened as their base. Descriptors keep the descent in place even if a parent is renamed
// meanwhile. A symlink is unlinked, not entered. After a failed child the siblings are still
// tried, and the first error is returned.
ErrorCode removeAt(int folderFd, const char* name, int depth)
{
    struct stat st { };
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return lastError();
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(folderFd, name, 0) == 0 ? error::success : lastError();
    if (depth >= maxTreeDepth)
        return error::filenameExcedRange;

    const int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Swapped for a symlink or a file since the look: remove that entry itself.
        if (errno == ELOOP || errno == ENOTDIR)
            return ::unlinkat(folderFd, name, 0) == 0 ? error::success : lastError();
        return lastError();
    }
    DIR* folder = ::fdopendir(fd);
    if (!folder) {
        // Read before close, which may change errno. The descriptor is still ours here; once
        // fdopendir succeeds the stream owns it and closedir closes it.
        const ErrorCode code = lastError();
        ::close(fd);
        return code;
    }
    ErrorCode first = error::success;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view entryName(entry->d_name);
        if (entryName == "." || entryName == "..")
            continue;
        const ErrorCode code = removeAt(fd, entry->d_name, depth + 1);
        if (first == error::success && code != error::success)
            first = code;
    }
    ::closedir(folder);
    // Comes after the children because only an empty folder can be removed. If a child stayed,
    // this fails as well, and keeping the first error reports the cause rather than "not empty".
    if (::unlinkat(folderFd, name, AT_REMOVEDIR) != 0 && first == error::success)
        first = lastError();
    return first;
}

// stat follows the link, so an entry of /proc/<pid>/fd leads to the open file itself. Device and
// inode together identify it, whatever name it was opened by.
bool sameFile(const std::string& link, dev_t device, ino_t inode)
{
    struct stat st { };
    return ::stat(link.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

// Prefers the file name of the executable and falls back to comm, which the kernel cuts to 15
// characters, when the exe link cannot be read. The kernel marks a removed executable, so
// "/opt/tool (deleted)" is cut to "/opt/tool" and gives "tool".
std::string processName(const std::string& procDir)
{
    char buffer[4096];
    const ssize_t n = ::readlink((procDir + "/exe").c_str(), buffer, sizeof buffer - 1);
    if (n > 0) {
        std::string exe(buffer, static_cast<std::size_t>(n));
        const std::string deleted = " (deleted)";
        if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
            exe.resize(exe.size() - deleted.size());
        std::string name = nameOf(exe);
        if (!name.empty())
            return name;
    }
    std::string comm;
    std::getline(std::ifstream(procDir + "/comm"), comm);
    return comm;
}

// Compares the process's open descriptors with the file and stops at the first match. False also
// when the fd folder cannot be opened, as for a process that has ended or one of another user.
bool holdsFile(const std::string& procDir, dev_t device, ino_t inode)
{
    const std::string fdDir = procDir + "/fd";
    DIR* folder = ::opendir(fdDir.c_str());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.')
            continue;
        if (sameFile(fdDir + "/" + entry->d_name, device, inode)) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}

} // namespace

// rename swaps the name in one step, so a reader of the target finds the old file or the new one.
// With writeThrough, an error from the folder flush arrives after the target has already been
// replaced.
ErrorCode replaceFile(const std::string& source, const std::string& target, bool writeThrough)
{
    if (writeThrough) {
        if (const ErrorCode code = syncEntry(source); code != error::success)
            return code;
    }
    if (::rename(source.c_str(), target.c_str()) != 0)
        return lastError();
    return writeThrough ? syncFolderOf(target) : error::success;
}

// The target must exist, since its mode and owner are read from it. Both are put on the source
// before the rename, so the new file does not appear under the target's name with its temporary
// permissions.
ErrorCode replaceFileKeepingMode(const std::string& source, const std::string& target, bool writeThrough)
{
    struct stat old { };
    if (::stat(target.c_str(), &old) != 0)
        return lastError();
    // rename asks for write permission on the folder, not on the file, so it would replace a
    // read-only target. The mode bits are tested apart from access because root passes access even
    // when no write bit is set.
    const bool writable = (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    if (!writable || (::access(target.c_str(), W_OK) != 0 && errno == EACCES))
        return error::accessDenied;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100644 becomes 0644.
    if (::chmod(source.c_str(), old.st_mode & 07777) != 0)
        return lastError();
    // Only root may give a file away; for anyone else the owner is already theirs.
    if (::chown(source.c_str(), old.st_uid, old.st_gid) != 0 && errno != EPERM)
        return lastError();
    return replaceFile(source, target, writeThrough);
}

// The flag makes the kernel test for the target and move in one step; a separate look beforehand
// would let another process create the name in between.
ErrorCode moveFileNoReplace(const std::string& source, const std::string& target, bool writeThrough)
{
    if (writeThrough) {
        if (const ErrorCode code = syncEntry(source); code != error::success)
            return code;
    }
    if (::syscall(SYS_renameat2, AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return lastError();
        // A file system without the flag: a hard link refuses an existing name too.
        struct stat st { };
        if (::lstat(source.c_str(), &st) != 0)
            return lastError();
        // Linux does not hard-link folders, so the fallback below cannot serve them.
        if (S_ISDIR(st.st_mode))
            return error::notSupported;
        if (::link(source.c_str(), target.c_str()) != 0)
            return lastError();
        ::unlink(source.c_str());
    }
    return writeThrough ? syncFolderOf(target) : error::success;
}

// Follows a symlink, unlike syncEntry, and flushes what it leads to. Given a folder, it makes the
// names created or renamed there durable, which is what syncFolderOf needs.
ErrorCode syncPath(const std::string& path)
{
    const FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isValid())
        return lastError();
    return syncOpened(file.get());
}

// The file goes into the target's own folder because rename cannot cross file systems. The process
// id and the counter keep processes and calls apart: "/etc/app.conf" may give
// "/etc/.app.conf.4242-1-567.tmp". atomicWriteTarget takes this pattern apart, so the two must
// change together. On success the caller has to rename or unlink the file.
FileHandle createAtomicTemporary(const std::string& path, std::string& temporaryOut, unsigned mode, ErrorCode* errorOut)
{
    static std::atomic<unsigned> counter{0};
    const std::string folder = parentOf(path);
    const std::string base = nameOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        temporaryOut = folder + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-"
            + std::to_string(stamp % 1000000) + ".tmp";
        FileHandle file(::open(temporaryOut.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (file.isValid()) {
            setError(errorOut, error::success);
            return file;
        }
        // Only a taken name is worth another try, as the next attempt has a new counter value.
        if (errno != EEXIST) {
            setError(errorOut, lastError());
            return {};
        }
    }
    setError(errorOut, error::alreadyExists);
    return {};
}

// Until the rename succeeds the old file at the path is untouched, and a failure removes the
// temporary one. The flush must come before the rename, or a crash could leave the new name on
// data that never reached the disk.
ErrorCode writeFileAtomically(const std::string& path, std::string_view bytes, bool writeThrough, unsigned mode)
{
    std::string temporary;
    ErrorCode opened = error::success;
    FileHandle file = createAtomicTemporary(path, temporary, mode, &opened);
    if (!file.isValid())
        return opened;
    // Ownership moves to this function so that it can see the result of close; from here each path
    // has to reach the close below.
    const int fd = file.release();

    ErrorCode code = error::success;
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so it gets a fixed code.
            code = n < 0 ? lastError() : error::writeFault;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (code == error::success && writeThrough)
        code = syncFd(fd);
    // Some file systems report a delayed write error only at close, so this decides too whether
    // the rename may go ahead. An earlier error is kept.
    if (::close(fd) != 0 && code == error::success)
        code = lastError();
    if (code == error::success && ::rename(temporary.c_str(), path.c_str()) != 0)
        code = lastError();
    if (code != error::success) {
        ::unlink(temporary.c_str());
        return code;
    }
    return writeThrough ? syncFolderOf(path) : error::success;
}

// Finds the target's name in a temporary name from createAtomicTemporary, or none if the pattern
// does not fit. It reads from the end because the target may itself hold dots and dashes:
// ".a-b.txt.4242-7-123.tmp" loses 123, 7 and 4242 in turn and leaves "a-b.txt".
std::optional<std::string> atomicWriteTarget(std::string_view name)
{
    // "." target "." pid "-" counter "-" stamp ".tmp"
    constexpr std::string_view suffix = ".tmp";
    if (name.size() < 2 + suffix.size() || name.front() != '.' || !name.ends_with(suffix))
        return std::nullopt;
    std::string_view rest = name.substr(1, name.size() - 1 - suffix.size());
    const auto number = [&rest](char before) {
        const std::size_t at = rest.find_last_of(before);
        if (at == std::string_view::npos || at + 1 == rest.size()
            || !std::all_of(rest.begin() + at + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        rest = rest.substr(0, at);
        return true;
    };
    if (!number('-') || !number('-') || !number('.') || rest.empty())
        return std::nullopt;
    return std::string(rest);
}

// The file has no name and vanishes with its last descriptor unless linkUnnamedFile names it
// first.
FileHandle createUnnamedFile(const std::string& folder, ErrorCode* errorOut)
{
    FileHandle file(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!file.isValid()) {
        // EISDIR and EOPNOTSUPP: a kernel or file system without unnamed files.
        setError(errorOut, errno == EISDIR || errno == EOPNOTSUPP ? error::notSupported : lastError());
        return {};
    }
    setError(errorOut, error::success);
    return file;
}

// The data is flushed first, so the name never appears on unflushed contents. linkat refuses an
// existing target, so nothing is replaced.
ErrorCode linkUnnamedFile(int fd, const std::string& target)
{
    if (const ErrorCode code = syncFd(fd); code != error::success)
        return code;
    // Through /proc, which needs no privilege; AT_EMPTY_PATH, which may need
    // CAP_DAC_READ_SEARCH, where /proc is not mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    int rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW);
    // ENOENT can also mean that the target's folder is missing; only an absent /proc/self/fd calls
    // for the other way.
    if (rc != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        rc = ::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH);
    if (rc != 0)
        return lastError();
    return syncFolderOf(target);
}

// The checks use fstat on the open descriptor, so they concern the very file that is returned.
// O_NONBLOCK keeps a FIFO from stalling the open before it is refused. A size equal to the limit
// passes, and sizeOut is written only on success.
FileHandle openRegularFile(const std::string& path, std::uint64_t limit, std::uint64_t* sizeOut, ErrorCode* errorOut)
{
    setError(errorOut, error::success);
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!file.isValid()) {
        setError(errorOut, errno == ELOOP ? error::accessDenied : lastError());
        return {};
    }
    struct stat st { };
    ErrorCode code = error::success;
    if (::fstat(file.get(), &st) != 0)
        code = lastError();
    else if (!S_ISREG(st.st_mode))
        code = error::accessDenied;
    else if (static_cast<std::uint64_t>(st.st_size) > limit)
        code = error::fileTooLarge;
    if (code != error::success) {
        setError(errorOut, code);
        return {};
    }
    if (sizeOut)
        *sizeOut = static_cast<std::uint64_t>(st.st_size);
    return file;
}

ErrorCode appendToRegularFile(const std::string& path, std::string_view bytes, unsigned mode)
{
    FileHandle file(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (!file.isValid()) // a final symlink (ELOOP) or a FIFO nobody reads (ENXIO)
        return errno == ELOOP || errno == ENXIO ? error::accessDenied : lastError();
    struct stat st { };
    if (::fstat(file.get(), &st) != 0)
        return lastError();
    if (!S_ISREG(st.st_mode))
        return error::accessDenied;
    // One write carries all the bytes, so that O_APPEND places them together at the end. A short
    // write is reported, not continued, since another writer's bytes could already follow; the
    // part written stays in the file.
    ssize_t written;
    do {
        written = ::write(file.get(), bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    if (written < 0)
        return lastError();
    return static_cast<std::size_t>(written) == bytes.size() ? error::success : error::writeFault;
}

// pread counts from the start of the file and leaves the descriptor's own position alone. Reaching
// the end before the capacity is success, so callers need readOut, which is set on failure too.
// The time limit is tested between chunks of at most 1 MiB and does not cut short a read under
// way.
ErrorCode readUpTo(
    int fd, char* into, std::uint64_t capacity, std::uint64_t* readOut, std::chrono::milliseconds timeLimit)
{
    constexpr std::uint64_t chunk = 1 << 20;
    const auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::uint64_t done = 0;
    ErrorCode code = error::success;
    while (done < capacity) {
        if (std::chrono::steady_clock::now() >= deadline) {
            code = error::waitTimeout;
            break;
        }
        const ssize_t n = ::pread(fd, into + done, std::min(chunk, capacity - done), static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            code = lastError();
            break;
        }
        if (n == 0)
            break;
        done += static_cast<std::uint64_t>(n);
    }
    if (readOut)
        *readOut = done;
    return code;
}

// The last name must be a real one: for "a/.." the removal would otherwise descend into the folder
// that holds "a". Stripping the slashes makes "link/" mean the link itself, not the folder it
// leads to.
ErrorCode removeTree(const std::string& rawPath)
{
    const std::string path = withoutTrailingSlashes(rawPath);
    if (path.empty() || path == "/")
        return error::invalidParameter;
    const std::string name = nameOf(path);
    if (name == "." || name == "..")
        return error::invalidParameter;
    const int parent = ::open(parentOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return errno == ENOENT ? error::pathNotFound : lastError();
    const ErrorCode code = removeAt(parent, name.c_str(), 0);
    ::close(parent);
    return code;
}

// Calls itself for the parent until it meets an existing folder: with only "a" present, "a/b/c"
// makes "a/b" and then "a/b/c". Folders found in place keep their mode. EEXIST is accepted because
// another process may create the folder after the look.
ErrorCode makeFolders(const std::string& rawPath, unsigned mode)
{
    const std::string path = withoutTrailingSlashes(rawPath);
    if (path.empty())
        return error::invalidParameter;
    struct stat st { };
    if (::stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? error::success : error::pathNotFound;
    if (errno != ENOENT)
        return lastError();
    const std::string parent = parentOf(path);
    if (parent != path) {
        if (const ErrorCode code = makeFolders(parent, mode); code != error::success)
            return code;
    }
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return lastError();
    // mkdir applies the umask; the mode asked for is what the caller relies on.
    if (::chmod(path.c_str(), mode) != 0)
        return lastError();
    return error::success;
}

// The name must be a single component, so nothing outside the folder can be reached. The look and
// the removal share one folder descriptor, and a symlink is refused, not followed.
ErrorCode removeFileIn(const std::string& folder, const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return error::invalidParameter;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? error::pathNotFound : lastError();
    struct stat st { };
    ErrorCode code = error::success;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        code = lastError();
    else if (!S_ISREG(st.st_mode))
        code = error::accessDenied;
    else if (::unlinkat(fd, name.c_str(), 0) != 0)
        code = lastError();
    ::close(fd);
    return code;
}

FileAttributes fileAttributes(const std::string& path, ErrorCode* errorOut)
{
    FileAttributes attributes;
    struct stat st { };
    if (::lstat(path.c_str(), &st) != 0) {
        setError(errorOut, lastError());
        return attributes;
    }
    attributes.exists = true;
    attributes.symlink = S_ISLNK(st.st_mode);
    attributes.directory = S_ISDIR(st.st_mode);
    attributes.size = static_cast<std::uint64_t>(st.st_size);
    // access follows a symlink while lstat does not, so for a link this describes its target and
    // the other fields the link itself.
    attributes.readOnly = ::access(path.c_str(), W_OK) != 0 && errno == EACCES;
    setError(errorOut, error::success);
    return attributes;
}

// Best effort: processes that cannot be inspected or have ended are left out, and an unreadable
// target gives an empty list. Sorting makes the limit keep the lowest process ids.
std::vector<FileHolder> fileHolders(const std::string& path, std::size_t limit)
{
    std::vector<FileHolder> holders;
    struct stat target { };
    if (::stat(path.c_str(), &target) != 0)
        return holders;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return holders;
    std::vector<std::uint32_t> pids;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
        // The whole name must be a number, which passes over entries such as "self" and "meminfo".
        if (end != entry->d_name && *end == '\0' && pid > 0)
            pids.push_back(static_cast<std::uint32_t>(pid));
    }
    ::closedir(proc);
    std::sort(pids.begin(), pids.end());
    for (const std::uint32_t pid : pids) {
        if (holders.size() >= limit)
            break;
        const std::string procDir = "/proc/" + std::to_string(pid);
        if (holdsFile(procDir, target.st_dev, target.st_ino))
            holders.push_back({pid, processName(procDir)});
    }
    return holders;
}

} // namespace qx::platform
