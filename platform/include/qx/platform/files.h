#pragma once

#include "qx/platform/errors.h"
#include "qx/platform/sync.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File operations with the guarantees the callers count on: replacing by
// rename (a reader sees the old or the new file, never a mix), moves that
// refuse to overwrite, write-through, and tree deletion that never follows a
// symlink out of the tree.
namespace qx::platform {

// Replaces (or creates) `target` with `source` by renaming it over the target
// (ReplaceFile, MoveFileEx with replace). With writeThrough the file and the
// target's folder are flushed to disk first and after. Errors: notSameDevice
// (17) across file systems, accessDenied, fileNotFound, pathNotFound, ...
ErrorCode replaceFile(const std::string& source, const std::string& target, bool writeThrough = false);

// Replaces an existing `target` with `source` the way ReplaceFile keeps the
// replaced file's identity: the source takes the target's permission bits
// (and owner and group where this user may set them) before it is renamed
// over the target. A target without any write permission bit, or one this
// user may not write, is read-only: accessDenied, and both files stay.
// fileNotFound when the target does not exist.
ErrorCode replaceFileKeepingMode(const std::string& source, const std::string& target, bool writeThrough = false);

// Renames `source` to `target` only when `target` does not exist
// (renameat2 with RENAME_NOREPLACE). With writeThrough the source is flushed
// first (a symlink or a FIFO moves as itself, without being opened through)
// and the target's folder after. Errors: alreadyExists (183) when it does,
// notSameDevice (17) across file systems, ...
ErrorCode moveFileNoReplace(const std::string& source, const std::string& target, bool writeThrough = false);

// fsync of a file or a folder by path; a FIFO or a device there is opened
// without waiting and has nothing to flush.
ErrorCode syncPath(const std::string& path);

// Writes `bytes` to `path` atomically: a new exclusive temporary file in the
// same folder (mode `mode`), fsync with writeThrough, then a rename over the
// target. A failure removes the temporary file and leaves the target as it was.
ErrorCode writeFileAtomically(
    const std::string& path, std::string_view bytes, bool writeThrough = false, unsigned mode = 0600);

// The temporary file writeFileAtomically writes into, for a caller that writes
// it itself (a stream too large to hold whole) and then renames it over
// `path`: created exclusively beside `path` with `mode`, not through a
// symlink, open for writing; `temporaryOut` gets its path.
FileHandle createAtomicTemporary(
    const std::string& path, std::string& temporaryOut, unsigned mode = 0600, ErrorCode* errorOut = nullptr);

// Whether `name` is a temporary file name writeFileAtomically makes; then the
// name of the file it was to replace. A crash leaves such files behind.
std::optional<std::string> atomicWriteTarget(std::string_view name);

// A new file without a name in `folder` (O_TMPFILE, mode 0600, read and
// write), for content that must never be left behind half written: a killed
// process leaves nothing. notSupported where the folder's file system has no
// unnamed files (the caller falls back to a named temporary file).
FileHandle createUnnamedFile(const std::string& folder, ErrorCode* errorOut = nullptr);

// Gives an unnamed file from createUnnamedFile the name `target`, after
// flushing it to disk; an existing target is never replaced (alreadyExists).
// The target must be on the file system of the file's folder.
ErrorCode linkUnnamedFile(int fd, const std::string& target);

// Opens a file named from outside for reading: without blocking (a FIFO or a
// device never waits for a peer), without following a last symlink, and only
// when it is a regular file of at most `limit` bytes; `sizeOut` gets its size.
// Errors: fileNotFound, accessDenied for anything but a regular file (a
// symlink included), fileTooLarge above the limit.
FileHandle openRegularFile(
    const std::string& path, std::uint64_t limit, std::uint64_t* sizeOut = nullptr, ErrorCode* errorOut = nullptr);

// Appends `bytes` to `path` in one write, creating the file with `mode` when
// it is missing. Opened without blocking and without following a last
// symlink, and written only when it is a regular file, so a FIFO never waits
// for a reader and nothing is written through a link or into a device.
// Errors: accessDenied for a symlink, a FIFO or a device, directoryInvalid
// for a folder, writeFault for a short write, ...
ErrorCode appendToRegularFile(const std::string& path, std::string_view bytes, unsigned mode = 0600);

// Reads up to `capacity` bytes from the start of `fd` into `into`, giving up
// after `timeLimit` (waitTimeout); `readOut` gets the bytes read (fewer when
// the file ended first).
ErrorCode readUpTo(
    int fd, char* into, std::uint64_t capacity, std::uint64_t* readOut, std::chrono::milliseconds timeLimit);

// Deletes a file or a folder with everything inside it. Entries are opened
// relative to their folder with O_NOFOLLOW: a symlink is removed itself, never
// what it points at. Goes on after a failure and returns the first error;
// fileNotFound when nothing was there.
ErrorCode removeTree(const std::string& path);

// Creates a folder with every missing parent; the folders it makes get
// `mode`. success when the folder is there already; pathNotFound (3) when a
// part of the path is not a folder.
ErrorCode makeFolders(const std::string& path, unsigned mode = 0700);

// Deletes the file `name` inside `folder` only when it is a regular file:
// the folder is opened without following a symlink and the entry is looked at
// and unlinked relative to it (fstatat and unlinkat with no follow), so
// neither a symlink nor a folder is ever deleted through it. invalidParameter
// for an empty name, ".", ".." or a name with '/'; accessDenied for an entry
// that is not a regular file; fileNotFound when there is none.
ErrorCode removeFileIn(const std::string& folder, const std::string& name);

struct FileAttributes {
    bool exists = false;
    bool directory = false;
    bool symlink = false; // the path itself is a symlink (not followed)
    bool readOnly = false; // no write permission for this user
    std::uint64_t size = 0;
};

// GetFileAttributes: what the path itself is, without following a last symlink.
FileAttributes fileAttributes(const std::string& path, ErrorCode* errorOut = nullptr);

// A process that has a file open (the Restart Manager's view of a lock).
struct FileHolder {
    std::uint32_t pid = 0;
    std::string name; // file name of its executable, else its command name
};

// Processes of this user with `path` open, in process-id order, at most
// `limit`; empty when the file does not exist.
std::vector<FileHolder> fileHolders(const std::string& path, std::size_t limit = 8);

} // namespace qx::platform
