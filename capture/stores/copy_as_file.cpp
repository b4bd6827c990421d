/*
 * Turns a picture into a new file and puts that file on the clipboard. writePictureCopy prunes old
 * copies, claims a name by creating an empty file and then writes the picture to that path; the
 * asynchronous form runs this on a detached thread and queues the clipboard step to the
 * application object's thread. Threads share just the set of reserved paths, guarded by its mutex.
 * An empty path stands for failure from claimName up to the callback.
 */
#include "capture/stores/copy_as_file.h"

#include "capture/stores/picture_write.h"
#include "capture/stores/store_paths.h"
#include "capture/util/capture_util.h"
#include "qx/platform/clipboard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>

#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qx::captureplugin {

namespace {

// Names handed out to copies of this process whose files are not written yet.
struct Reserved {
    QMutex mutex;
    QSet<QString> paths;
};

Reserved& reserved()
{
    // A local static is initialised once even when several copy threads arrive here together.
    static Reserved instance;
    return instance;
}

enum class Claim { Claimed, Taken, Failed };

// Creates the file exclusively, owner-only: the name is ours only when this succeeds.
Claim claim(const QString& path)
{
    // O_EXCL joins the existence check and the create in one step, so of two processes trying the
    // same name just one gets a descriptor. The empty file stays behind and holds the name until
    // the picture is written.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return Claim::Claimed;
    }
    // Another name helps just when this one exists. An error such as a missing permission would
    // come back for each candidate and keep claimName looping.
    return errno == EEXIST ? Claim::Taken : Claim::Failed;
}

// A free name in the folder, reserved and claimed; empty when none is left.
QString claimName(const QString& folder)
{
    Reserved& r = reserved();
    for (;;) {
        QString path;
        {
            // One lock covers both the look and the insert, otherwise two threads could find the
            // same name free.
            QMutexLocker lock(&r.mutex);
            const QString name = capture::defaultFileName(QDateTime::currentDateTime(), [&](const QString& candidate) {
                const QString candidatePath = folder + QLatin1Char('/') + candidate;
                const QFileInfo info(candidatePath);
                // exists() follows links and is false for a dangling one, so links are tested
                // apart.
                return info.exists() || info.isSymLink() || r.paths.contains(candidatePath);
            });
            if (name.isEmpty())
                return {};
            path = folder + QLatin1Char('/') + name;
            r.paths.insert(path);
        }
        const Claim result = claim(path);
        {
            QMutexLocker lock(&r.mutex);
            // After a successful create the file itself marks the name as taken; after a failed
            // one the entry would only linger.
            r.paths.remove(path);
        }
        if (result == Claim::Claimed)
            return path;
        if (result == Claim::Failed)
            return {};
        // Another process took the name between the look and the create: choose again.
    }
}

} // namespace

int pruneOldCopies(const QString& folder, qint64 maxAgeMs)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    const QDateTime cutoff = QDateTime::currentDateTime().addMSecs(-maxAgeMs);
    int removed = 0;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        if (entry.lastModified() < cutoff && capture::removeFileInFolder(folder, entry.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

QString writePictureCopy(const QImage& picture, const QString& folder)
{
    if (picture.isNull() || folder.isEmpty() || !capture::makeDataFolder(folder))
        return {};
    pruneOldCopies(folder, copyMaxAgeMs);
    const QString path = claimName(QDir::cleanPath(folder));
    if (path.isEmpty()) {
        qWarning() << "Screen capture: no free name for the picture to copy as a file";
        return {};
    }
    if (!capture::writePicture(picture, path).isEmpty()) {
        // The claim already created a file here, so a failed write must not leave it behind.
        QFile::remove(path);
        qWarning() << "Screen capture: the picture to copy as a file was not written";
        return {};
    }
    return path;
}

bool copyFileToClipboard(const QString& path)
{
    const QString file = QDir::toNativeSeparators(path);
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile())
        return false;
    return platform::setClipboardFiles({info.absoluteFilePath()});
}

void writePictureCopyAsync(
    QObject* context, const QImage& picture, const QString& folder, std::function<void(const QString&)> done)
{
    QPointer<QObject> guard(context);
    std::thread([guard, picture, folder, done = std::move(done)]() mutable {
        const QString path = writePictureCopy(picture, folder);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, path, done = std::move(done)] {
                // Checked on the application's thread, just before use, because the context may
                // have been destroyed while the picture was being written.
                if (!guard)
                    return;
                const bool ok = !path.isEmpty() && copyFileToClipboard(path);
                if (!path.isEmpty() && !ok)
                    QFile::remove(path);
                if (done)
                    done(ok ? path : QString());
            },
            Qt::QueuedConnection);
    }).detach();
}

} // namespace qx::captureplugin
