/*
 * Path and file helpers that hold a store's files inside its own folder. Removal compares resolved
 * parent folders, so links and ".." in a path cannot lead it elsewhere, and removeFilesIn sends
 * each match through that same check.
 */
#include "capture/stores/store_paths.h"

#include "capture/settings/outside_file.h"
#include "qx/platform/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace qx::capture {

namespace pf = qx::platform;

// canonicalFilePath needs an existing path, so the longest existing head is resolved and the rest
// appended. If /data links to /mnt/d, a missing /data/new becomes /mnt/d/new.
QString resolvedPath(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = absolute;
    QString rest;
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
    const std::string path = QFile::encodeName(folder).toStdString();
    if (folder.isEmpty() || pf::makeFolders(path, 0700) != pf::error::success)
        return false;
    // A folder of ours made before under a looser mode is closed too.
    struct stat st { };
    // Mode 0755 has 055 set for others, so it becomes 0700. lstat leaves a linked folder's mode
    // alone.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
        ::chmod(path.c_str(), 0700);
    return true;
}

bool removeFileInFolder(const QString& folder, const QString& path)
{
    if (path.isEmpty() || folder.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // Only the parent is resolved; resolving the file too would follow a link standing in its
    // place.
    const QFileInfo info(QDir::cleanPath(path));
    const QString parent = resolvedPath(info.path());
    if (parent != resolvedPath(folder))
        return false;
    return pf::removeFileIn(QFile::encodeName(parent).toStdString(), QFile::encodeName(info.fileName()).toStdString())
        == pf::error::success;
}

bool entryExists(const QString& path)
{
    return pf::fileAttributes(QFile::encodeName(path).toStdString()).exists;
}

bool isRegularFile(const QString& path)
{
    const QFileInfo info(path);
    // isFile follows links, hence the second test.
    return info.isFile() && !info.isSymLink();
}

void removeFilesIn(const QString& folder, const std::function<bool(const QFileInfo&)>& unwanted)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (unwanted(entry))
            removeFileInFolder(folder, entry.absoluteFilePath());
    }
}

QString atomicWriteTargetOf(const QString& name)
{
    const std::optional<std::string> target = pf::atomicWriteTarget(QFile::encodeName(name).toStdString());
    return target ? QFile::decodeName(QByteArray::fromStdString(*target)) : QString();
}

// A failed read and an empty file look the same to the caller.
QByteArray readFileUpTo(const QString& path, qint64 limit)
{
    return readOutsideFile(path, limit).value_or(QByteArray());
}

} // namespace qx::capture
