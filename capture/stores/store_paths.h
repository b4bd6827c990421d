#pragma once

// Paths of the plug-in's stores: owner-only folders, exact comparison after
// resolving symlinks, and deletion that never leaves the store's folder.

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <functional>

namespace qx::capture {

// The absolute, cleaned path with the symlinks of its existing part resolved.
QString resolvedPath(const QString& path);

// Creates the folder and its missing parents, owner-only (0700); an existing
// folder of ours that others may enter is closed to them.
bool makeDataFolder(const QString& folder);

// Deletes `path` only when it is absolute, its folder resolves to exactly the
// resolved `folder`, and it names a regular file there (not a symlink).
bool removeFileInFolder(const QString& folder, const QString& path);

// Whether anything stands at the path itself: a symlink, a FIFO, a folder.
bool entryExists(const QString& path);

// Whether the path names a regular file itself (a symlink does not count).
bool isRegularFile(const QString& path);

// Deletes the regular files directly inside the folder (hidden ones
// included; never a symlink or a folder) that `unwanted` picks.
void removeFilesIn(const QString& folder, const std::function<bool(const QFileInfo&)>& unwanted);

// The name of the file an interrupted atomic write of `name` was to replace;
// empty when `name` is no such temporary file.
QString atomicWriteTargetOf(const QString& name);

// The whole file when it is a regular file (not a symlink, FIFO or device)
// of at most `limit` bytes, else empty.
QByteArray readFileUpTo(const QString& path, qint64 limit);

} // namespace qx::capture
