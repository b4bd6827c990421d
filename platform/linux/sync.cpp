/*
 * Builds lock files, named mutexes and named events out of file system entries, so that processes
 * can coordinate by name. LockFile and NamedMutex rest on open-file-description locks, which the
 * kernel drops when the last descriptor of that open file closes, so a crash leaves a file behind
 * but no lock. Since holders may unlink their file, code that locks a path then checks that the
 * path still names the same file. NamedEvent uses a FIFO instead: set writes a byte and wait
 * drains what is there. FileHandle owns the descriptors, and namedObjectPath maps mutex and event
 * names to paths.
 */
#include "qx/platform/sync.h"

#include "qx/platform/runtime.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace qx::platform {

namespace {

void setError(ErrorCode* out, ErrorCode code)
{
    if (out)
        *out = code;
}

// A length of 0 means up to the end of the file however far it grows, so the lock also covers an
// empty file. l_pid stays 0 from the braces, as the OFD commands require.
struct flock wholeFile(short type)
{
    struct flock lock { };
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return lock;
}

// F_OFD_SETLK / F_OFD_SETLKW on the whole file; false with errno set.
bool setLock(int fd, short type, bool wait)
{
    struct flock lock = wholeFile(type);
    int rc;
    do {
        rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// Whether another open file description holds a lock that an exclusive one
// would conflict with (OFD and classic fcntl locks alike).
bool lockedElsewhere(int fd, ErrorCode* errorOut)
{
    // F_OFD_GETLK asks whether this lock could be placed and overwrites it with a conflicting one,
    // or sets l_type to F_UNLCK when there is none. Nothing gets locked. A failed query answers
    // true, so doubt counts as held.
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) {
        setError(errorOut, lastError());
        return true;
    }
    return lock.l_type != F_UNLCK;
}

// Whether `path` still names the file open as `fd`.
bool pathNamesFile(const std::string& path, int fd)
{
    struct stat byPath { };
    struct stat byFd { };
    // lstat compares a symlink put at path itself, not its target. Device and inode together
    // identify a file, and the inode stays taken while fd is open, so a new file cannot match by
    // reuse.
    return ::lstat(path.c_str(), &byPath) == 0 && ::fstat(fd, &byFd) == 0 && byPath.st_dev == byFd.st_dev
        && byPath.st_ino == byFd.st_ino;
}

// Unlinks `path` while it names the file open as `fd` (held exclusively by the caller).
void unlinkIfSame(const std::string& path, int fd)
{
    if (pathNamesFile(path, fd))
        ::unlink(path.c_str());
}

int openFile(const std::string& path, int flags, mode_t mode = 0600)
{
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool isRegularFile(int fd)
{
    struct stat st { };
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

FileHandle::~FileHandle()
{
    reset();
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other)
        reset(other.release());
    return *this;
}

int FileHandle::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void FileHandle::reset(int fd)
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

// Tries every 10 ms until the lock is won or waitMs has passed, which is reported as
// lockViolation; with 0 or less, the first try that meets a held lock gives up. An empty LockFile
// means failure. The file is made when absent and stays locked while the returned object keeps its
// handle.
LockFile LockFile::acquire(const std::string& path, std::string_view content, int waitMs, ErrorCode* errorOut)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
    for (;;) {
        FileHandle handle(openFile(path, O_RDWR | O_CREAT));
        if (!handle.isValid()) {
            setError(errorOut, lastError());
            return {};
        }
        if (!isRegularFile(handle.get())) {
            setError(errorOut, error::accessDenied);
            return {};
        }
        if (setLock(handle.get(), F_WRLCK, false)) {
            if (!pathNamesFile(path, handle.get()))
                continue; // removed as abandoned between open and lock
            // The content only tells waiters who holds the lock; the lock is what counts.
            [[maybe_unused]] const bool written = ::ftruncate(handle.get(), 0) == 0
                && ::pwrite(handle.get(), content.data(), content.size(), 0) == static_cast<ssize_t>(content.size());
            LockFile lock;
            lock.path_ = path;
            lock.handle_ = std::move(handle);
            setError(errorOut, error::success);
            return lock;
        }
        if (errno != EAGAIN && errno != EACCES) {
            setError(errorOut, lastError());
            return {};
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            setError(errorOut, error::lockViolation);
            return {};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void LockFile::release()
{
    if (!handle_.isValid())
        return;
    // Unlinked while still locked: with the lock gone, another process could already hold this
    // same file and would lose its name.
    unlinkIfSame(path_, handle_.get());
    handle_.reset();
}

// Looks without taking the lock, so the answer may be outdated once it returns. A file that cannot
// be opened for a reason other than absence counts as held, with the error in errorOut.
LockState probeLockFile(const std::string& path, ErrorCode* errorOut)
{
    setError(errorOut, error::success);
    FileHandle handle(openFile(path, O_RDONLY));
    if (!handle.isValid()) {
        if (errno == ENOENT || errno == ENOTDIR)
            return LockState::absent;
        setError(errorOut, lastError());
        return LockState::held;
    }
    return lockedElsewhere(handle.get(), errorOut) ? LockState::held : LockState::free;
}

ErrorCode removeAbandonedLockFile(const std::string& path, std::string* contentOut, std::size_t maxBytes)
{
    if (contentOut)
        contentOut->clear();
    // The extra flags matter when path names something other than a regular file: opening a device
    // then neither waits for it nor makes a terminal the controlling one.
    FileHandle handle(openFile(path, O_RDWR | O_NONBLOCK | O_NOCTTY));
    if (!handle.isValid()) {
        if (errno == ENOENT)
            return error::fileNotFound;
        if (errno == ENOTDIR)
            return error::pathNotFound;
        // No holder can lock what cannot be opened so (a symlink, a file
        // without read and write access): it is removed itself, never followed.
        if (errno != ELOOP && errno != EACCES && errno != ENXIO)
            return lastError();
        return ::unlink(path.c_str()) == 0 ? error::success : lastError();
    }
    if (!isRegularFile(handle.get())) {
        // A FIFO, a device or a socket is nobody's lock.
        if (!pathNamesFile(path, handle.get()))
            return error::accessDenied;
        return ::unlink(path.c_str()) == 0 ? error::success : lastError();
    }
    // Winning the exclusive lock proves that no holder is left. It is kept until handle goes out
    // of scope, so the content is read and the name removed while nobody else can lock this file.
    if (!setLock(handle.get(), F_WRLCK, false))
        return errno == EAGAIN || errno == EACCES ? error::lockViolation : lastError();
    if (!pathNamesFile(path, handle.get()))
        return error::lockViolation; // replaced meanwhile by a new holder's file
    if (contentOut) {
        // Sized in full first so pread has room, then cut to what was read: maxBytes 100 and 12
        // bytes in the file give 12 characters, a failed read an empty string.
        contentOut->assign(maxBytes, '\0');
        const ssize_t n = ::pread(handle.get(), contentOut->data(), maxBytes, 0);
        contentOut->resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    if (::unlink(path.c_str()) != 0)
        return lastError();
    return error::success;
}

std::string namedObjectPath(std::string_view name, std::string_view suffix, ErrorCode* errorOut)
{
    // At most one prefix is dropped: Local\app and Global\app both become app and so share one
    // path. A backslash left over, as in Local\Global\app, makes the name invalid.
    for (std::string_view prefix : {std::string_view("Local\\"), std::string_view("Global\\")}) {
        if (name.substr(0, prefix.size()) == prefix) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    // Checked before the suffix is added, since an empty name would otherwise pass as .mutex.
    if (name.find('\\') != std::string_view::npos || !isRuntimeName(name)) {
        setError(errorOut, error::invalidName);
        return {};
    }
    return runtimePath(std::string(name) + std::string(suffix), errorOut);
}

NamedMutex::~NamedMutex()
{
    close();
}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        handle_ = std::move(other.handle_);
    }
    return *this;
}

// On success errorOut holds error::success for the first handle and error::alreadyExists for a
// later one, so failure shows in the empty mutex, not in the code alone.
NamedMutex NamedMutex::create(std::string_view name, bool* alreadyExisted, ErrorCode* errorOut)
{
    const std::string path = namedObjectPath(name, ".mutex", errorOut);
    if (path.empty())
        return {};
    for (;;) {
        FileHandle handle(openFile(path, O_RDWR | O_CREAT));
        if (!handle.isValid() || !isRegularFile(handle.get())) {
            setError(errorOut, handle.isValid() ? error::accessDenied : lastError());
            return {};
        }
        // An exclusive lock that succeeds proves no other handle is open; it is
        // then turned into the shared lock every handle keeps.
        const bool first = setLock(handle.get(), F_WRLCK, false);
        if (!first && errno != EAGAIN) {
            setError(errorOut, lastError());
            return {};
        }
        // Turning one's own exclusive lock into a shared one needs no wait. Otherwise the wait
        // sits out the moment in which another handle holds the lock exclusively, in create or in
        // close.
        if (!setLock(handle.get(), F_RDLCK, !first)) {
            setError(errorOut, lastError());
            return {};
        }
        if (!pathNamesFile(path, handle.get()))
            continue; // the last holder removed it meanwhile
        if (alreadyExisted)
            *alreadyExisted = !first;
        setError(errorOut, first ? error::success : error::alreadyExists);
        NamedMutex mutex;
        mutex.path_ = path;
        mutex.handle_ = std::move(handle);
        return mutex;
    }
}

bool NamedMutex::exists(std::string_view name, ErrorCode* errorOut)
{
    const std::string path = namedObjectPath(name, ".mutex", errorOut);
    if (path.empty())
        return false;
    FileHandle handle(openFile(path, O_RDONLY));
    if (!handle.isValid()) {
        setError(errorOut, errno == ENOENT ? error::fileNotFound : lastError());
        return false;
    }
    ErrorCode code = error::success;
    // Existence follows from the lock, not from the file: one left by a crashed process is
    // unlocked and reports fileNotFound.
    const bool held = lockedElsewhere(handle.get(), &code);
    setError(errorOut, code != error::success ? code : held ? error::success : error::fileNotFound);
    return held && code == error::success;
}

void NamedMutex::close()
{
    if (!handle_.isValid())
        return;
    // The last handle removes the file; a newcomer that opened it meanwhile sees
    // that its path no longer names what it locked and starts over.
    if (setLock(handle_.get(), F_WRLCK, false))
        unlinkIfSame(path_, handle_.get());
    handle_.reset();
}

NamedEvent::~NamedEvent()
{
    close();
}

NamedEvent& NamedEvent::operator=(NamedEvent&& other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        handle_ = std::move(other.handle_);
        created_ = other.created_;
        other.created_ = false;
    }
    return *this;
}

NamedEvent NamedEvent::create(std::string_view name, bool* alreadyExisted, ErrorCode* errorOut)
{
    const std::string path = namedObjectPath(name, ".event", errorOut);
    if (path.empty())
        return {};
    // mkfifo is atomic, so of several creators one alone sees created, and that one unlinks the
    // FIFO in close.
    bool created = ::mkfifo(path.c_str(), 0600) == 0;
    if (!created && errno != EEXIST) {
        setError(errorOut, lastError());
        return {};
    }
    // Read and write: the creator is a writer itself, so the FIFO never reports a hang-up.
    FileHandle handle(openFile(path, O_RDWR | O_NONBLOCK));
    struct stat st { };
    if (!handle.isValid() || ::fstat(handle.get(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::getuid()) {
        setError(errorOut, handle.isValid() || errno == ELOOP ? error::accessDenied : lastError());
        return {};
    }
    if (alreadyExisted)
        *alreadyExisted = !created;
    setError(errorOut, created ? error::success : error::alreadyExists);
    NamedEvent event;
    event.path_ = path;
    event.handle_ = std::move(handle);
    event.created_ = created;
    return event;
}

ErrorCode NamedEvent::set(std::string_view name)
{
    ErrorCode code = error::success;
    const std::string path = namedObjectPath(name, ".event", &code);
    if (path.empty())
        return code;
    // A non-blocking open for writing fails with ENXIO when nobody has the FIFO open for reading,
    // so a leftover FIFO counts as no event.
    FileHandle handle(openFile(path, O_WRONLY | O_NONBLOCK));
    if (!handle.isValid())
        return errno == ENXIO || errno == ENOENT ? error::fileNotFound : lastError();
    struct stat st { };
    if (::fstat(handle.get(), &st) != 0 || !S_ISFIFO(st.st_mode))
        return error::accessDenied;
    const char byte = 1;
    if (::write(handle.get(), &byte, 1) != 1 && errno != EAGAIN)
        return lastError(); // EAGAIN: the FIFO is full of earlier sets, so it is set
    return error::success;
}

bool NamedEvent::wait(int ms)
{
    if (!handle_.isValid())
        return false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int timeout = -1;
        if (ms >= 0) {
            const auto spent
                = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            // Recomputed each round, so interruptions don't lengthen the wait: with ms 100 and 30
            // spent, 70 remain. A negative ms waits without limit.
            timeout = spent.count() >= ms ? 0 : ms - static_cast<int>(spent.count());
        }
        struct pollfd p {
            handle_.get(), POLLIN, 0
        };
        const int rc = ::poll(&p, 1, timeout);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        char buffer[64];
        bool any = false;
        // Empties the FIFO, so several sets before a wait count as one. Another waiter may have
        // drained it first; then nothing is read and the outer loop polls again. The descriptor is
        // non-blocking, so an empty FIFO ends this loop.
        while (::read(handle_.get(), buffer, sizeof buffer) > 0)
            any = true;
        if (any)
            return true;
    }
}

void NamedEvent::close()
{
    if (!handle_.isValid())
        return;
    if (created_)
        unlinkIfSame(path_, handle_.get());
    handle_.reset();
    created_ = false;
}

} // namespace qx::platform
