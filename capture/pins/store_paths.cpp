/*
 * Resolves paths whose end may not exist yet, and uses that to limit file removal to one folder.
 */
#include "capture/pins/store_paths.h"

#include "qx/platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qx::capture {

namespace pf = qx::platform;

QString resolvedPath(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = absolute;
    QString rest;
    // Moves missing parts from head to rest until head exists. If only /a/link exists,
    // /a/link/new/x ends as head /a/link and rest /new/x, and links are resolved in head alone.
    while (!QFileInfo::exists(head)) {
        const qsizetype slash = head.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return absolute;
        rest = head.mid(slash) + rest;
        head = head.left(slash);
    }
    return QDir::cleanPath(QFileInfo(head).canonicalFilePath() + rest);
}

bool makeDataFolder(const QString& folder)
{
    return !folder.isEmpty() && pf::makeFolders(QFile::encodeName(folder).toStdString(), 0700) == pf::error::success;
}

bool removeFileInFolder(const QString& folder, const QString& path)
{
    if (path.isEmpty() || folder.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(QDir::cleanPath(path));
    const QString parent = resolvedPath(info.path());
    // Both sides are resolved, so different spellings match; a file in a subfolder doesn't.
    if (parent != resolvedPath(folder))
        return false;
    return pf::removeFileIn(QFile::encodeName(parent).toStdString(), QFile::encodeName(info.fileName()).toStdString())
        == pf::error::success;
}

} // namespace qx::capture
