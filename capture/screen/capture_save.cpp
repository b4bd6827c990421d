/*
 * Saves a picture on a worker thread, with an optional HDR companion beside it, and reports the
 * outcome through the application's event loop. The calling thread settles the target folder; the
 * worker picks a free name, writes the picture first and the companion only after that succeeded.
 * One worker carries one save at a time.
 */
#include "capture/screen/capture_save.h"

#include "capture/screen/hdr_file.h"
#include "capture/stores/picture_write.h"
#include "capture/util/capture_util.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <exception>

namespace qx::capture {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(Capture)
};

// Only the last suffix is replaced: "a.b.png" gives "a.b.jxr".
QString companionOf(const QString& path)
{
    const QFileInfo info(path);
    return QDir::toNativeSeparators(info.dir().filePath(info.completeBaseName() + QStringLiteral(".jxr")));
}

bool isPdf(const QString& path)
{
    return QFileInfo(path).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) == 0;
}

} // namespace

void saveImage(std::jthread& worker, QObject* context, const QImage& picture, const QString& path,
    std::function<void(const QString&, const QString&)> done, const QString& folder,
    std::shared_ptr<const HdrPixels> hdr)
{
    // Blocks the caller until the previous save has ended, so two saves on this worker never
    // overlap.
    if (worker.joinable())
        worker.join();
    // Stays empty when a path was given; the worker looks at it only when there is none.
    const QString target = !path.isEmpty() ? QString() : !folder.isEmpty() ? folder : defaultSaveFolder();
    QPointer<QObject> guard(context);
    worker = std::jthread([guard, picture, path, done = std::move(done), target, hdr] {
        QString used = path;
        QString error;
        try {
            if (!used.isEmpty()) {
                error = writePicture(picture, used);
            } else if (target.isEmpty()) {
                error = Text::tr("找不到“屏幕截图”文件夹");
            } else {
                const QDir dir(target);
                // With HDR pixels a name counts as taken if either file exists: "shot.png" is
                // passed over when only "shot.jxr" is there, which keeps the companion from
                // overwriting it.
                const QString name = defaultFileName(QDateTime::currentDateTime(), [&](const QString& candidate) {
                    const QString full = dir.filePath(candidate);
                    return QFileInfo::exists(full) || (hdr && QFileInfo::exists(companionOf(full)));
                });
                used = QDir::toNativeSeparators(dir.filePath(name));
                error = writePicture(picture, used);
            }
            if (hdr && error.isEmpty() && !isPdf(used)) {
                const QString companion = companionOf(used);
                // A failure here still reports the picture's path, since that file is already
                // written.
                if (!saveHdrFile(companion, *hdr))
                    error = Text::tr("截图已保存，但 HDR 图片没能保存到 %1").arg(companion);
            }
        } catch (const std::exception&) {
            // An exception leaving the thread function would end the program, so it becomes an
            // error text.
            error = Text::tr("无法保存到 %1").arg(used);
        }
        // The application object outlives every context; the guard is read on its thread.
        if (!done || !QCoreApplication::instance())
            return;
        // Queued to the application rather than the context, which may be destroyed while the
        // worker is still writing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, used, error] {
                if (guard)
                    done(used, error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace qx::capture
