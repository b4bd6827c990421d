#pragma once

// Copy as file: the picture written as a new PNG file in a folder of copies,
// to be put on the clipboard as a file. Copies older than a day go first.

#include <QImage>
#include <QString>

namespace qx::captureplugin {

inline constexpr qint64 copyMaxAgeMs = 86400000;

// Writes the picture as a new PNG file in the folder; its path, or empty on
// any failure. Names are reserved within the process and claimed by an
// exclusive create, so copies made in the same second never share a name.
QString writePictureCopy(const QImage& picture, const QString& folder);

// Removes the folder's plain files last modified before now - maxAgeMs.
int pruneOldCopies(const QString& folder, qint64 maxAgeMs);

} // namespace qx::captureplugin
