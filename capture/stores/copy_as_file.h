#pragma once

// Copy as file: the picture written as a new PNG file in a folder of copies,
// to be put on the clipboard as a file. Copies older than a day go first.

#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

namespace qx::captureplugin {

inline constexpr qint64 copyMaxAgeMs = 86400000;

// Writes the picture as a new PNG file in the folder; its path, or empty on
// any failure. Names are reserved within the process and claimed by an
// exclusive create, so copies made in the same second never share a name.
QString writePictureCopy(const QImage& picture, const QString& folder);

// Writes the copy on a detached thread, then, on the GUI thread, puts the
// file on the clipboard and calls `done` with its path, or with an empty
// string when the write or the clipboard failed (that file is deleted).
// Nothing is called once the context object is gone.
void writePictureCopyAsync(
    QObject* context, const QImage& picture, const QString& folder, std::function<void(const QString&)> done);

// Puts an existing file on the clipboard as a file; GUI thread.
bool copyFileToClipboard(const QString& path);

// Removes the folder's plain files last modified before now - maxAgeMs.
int pruneOldCopies(const QString& folder, qint64 maxAgeMs);

} // namespace qx::captureplugin
