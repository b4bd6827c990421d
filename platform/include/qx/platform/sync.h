#pragma once

#include "qx/platform/errors.h"

#include <string>
#include <string_view>

// Cross-process signs between the programs of one user: lock files, named
// mutexes and named events. Liveness is always tested through the lock an open
// file holds (OFD locks, which also see classic fcntl locks), never by whether a
// file exists, so a holder that died leaves nothing held behind.
namespace qx::platform {

// An owned file descriptor; closed when destroyed.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd)
        : fd_(fd)
    {
    }
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept
        : fd_(other.release())
    {
    }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int get() const { return fd_; }
    bool isValid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

enum class LockKind { shared, exclusive };

// The lock file a writer keeps beside a file while it writes it (the file's
// path followed by ".lock"): the holder has it open with an exclusive lock.
class LockFile {
public:
    LockFile() = default;

    // Creates or opens `path` (0600, no symlink) and takes its exclusive lock,
    // waiting up to `waitMs` (0: one try). After locking it checks that the path
    // still names the locked file (a remover may have deleted it meanwhile) and
    // tries again when not. `content` is written into the file once locked.
    // Errors: lockViolation while another holder keeps it; file errors.
    static LockFile acquire(
        const std::string& path, std::string_view content = {}, int waitMs = 0, ErrorCode* errorOut = nullptr);

    bool isHeld() const { return handle_.isValid(); }
    // Deletes the file while still holding it, then lets it go.
    void release();

private:
    std::string path_;
    FileHandle handle_;
};

enum class LockState { absent, held, free };

// Whether a lock file exists and whether anyone holds a lock on it. A file that
// cannot be opened for reading counts as held (errorOut tells why).
LockState probeLockFile(const std::string& path, ErrorCode* errorOut = nullptr);

// Deletes a lock file that nobody holds, and only then: the file is opened and
// locked by this call itself, and removed while that lock is held, so a live
// holder's file is never taken away. Up to `maxBytes` of its content come back
// in `contentOut`. What no holder can have locked (a symlink, a FIFO, a
// device, a file this user may not open for reading and writing) is nobody's
// lock: the name itself is removed, never what it points at. Opening never
// waits. Results: success (removed), fileNotFound or pathNotFound (no such
// file), lockViolation (held), or the error that kept it from being opened or
// removed (which counts as held).
ErrorCode removeAbandonedLockFile(
    const std::string& path, std::string* contentOut = nullptr, std::size_t maxBytes = 511);

// A named mutex ("Local\Quillet.Instance") as a file in the runtime folder that
// every open handle keeps a shared lock on: it exists while any handle is open,
// in any process. "Local\" and "Global\" prefixes name the same per-user object.
// Names that are empty or hold "/", "\", ".." or NUL are refused (invalidName).
class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(NamedMutex&&) noexcept = default;
    NamedMutex& operator=(NamedMutex&& other) noexcept;

    // Creates the mutex without taking ownership, or opens it when another
    // handle keeps it already (alreadyExisted tells which; decided atomically).
    static NamedMutex create(std::string_view name, bool* alreadyExisted = nullptr, ErrorCode* errorOut = nullptr);

    // The existence test of opening it: true when a handle is open somewhere.
    // False with fileNotFound when none is; accessDenied when its file cannot be
    // read (the callers count that as existing).
    static bool exists(std::string_view name, ErrorCode* errorOut = nullptr);

    bool isValid() const { return handle_.isValid(); }
    void close();

private:
    std::string path_;
    FileHandle handle_;
};

// A named auto-reset event as a FIFO in the runtime folder. The creator waits;
// any process of the user may set it by name. Names as for NamedMutex.
class NamedEvent {
public:
    NamedEvent() = default;
    ~NamedEvent();
    NamedEvent(NamedEvent&&) noexcept = default;
    NamedEvent& operator=(NamedEvent&& other) noexcept;

    // Creates the event (not set). An existing FIFO of this user under the name
    // is opened instead (alreadyExisted). Errors: accessDenied for a name taken
    // by anything else.
    static NamedEvent create(std::string_view name, bool* alreadyExisted = nullptr, ErrorCode* errorOut = nullptr);

    // Sets the event of that name. fileNotFound when no process waits on it.
    static ErrorCode set(std::string_view name);

    // Waits until the event is set, at most `ms` (negative: no limit), and
    // resets it. True when it was set; false on timeout.
    bool wait(int ms);

    bool isValid() const { return handle_.isValid(); }
    // Readable while set: for callers that poll several sources at once.
    int fd() const { return handle_.get(); }
    void close();

private:
    std::string path_;
    FileHandle handle_;
    bool created_ = false;
};

// The runtime-folder file for an object name ("Local\Quillet.Instance" with
// suffix ".mutex" -> "<folder>/Quillet.Instance.mutex"); empty on a bad name.
std::string namedObjectPath(std::string_view name, std::string_view suffix, ErrorCode* errorOut = nullptr);

} // namespace qx::platform
