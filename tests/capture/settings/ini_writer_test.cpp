/*
 * Submits one settings write to a folder that stays and one to a folder removed before the write
 * can run, then compares status, files and log. A held lock file makes the order certain: submit,
 * remove, release, flush.
 */
#include "capture/settings/ini_writer.h"

#include "qx/platform/sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace {

// Guards the list, as the handler may be called from whichever thread logs.
std::mutex warningsMutex;
QStringList warnings;

void keepWarning(QtMsgType, const QMessageLogContext&, const QString& message)
{
    std::lock_guard lock(warningsMutex);
    warnings << message;
}

} // namespace

TEST(IniWriter, AWriteWhoseFolderIsGoneFailsWithALogLine)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    struct Case {
        const char* folder;
        bool removed;
        QSettings::Status status;
    } cases[] = {
        {"kept", false, QSettings::NoError},
        {"removed", true, QSettings::AccessError},
    };
    const QtMessageHandler before = qInstallMessageHandler(keepWarning);
    for (const Case& c : cases) {
        const QString folder = root.filePath(QString::fromLatin1(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Quillet.ini");
        // The folder goes while the write waits on a lock file that is held.
        qx::platform::LockFile held = qx::platform::LockFile::acquire(QFile::encodeName(path + ".lock").toStdString());
        ASSERT_TRUE(held.isHeld());
        // -1 is no QSettings status, so a callback that did not run fails both cases.
        std::atomic<int> status = -1;
        qx::ini::submit(
            path, [](QSettings& settings) { settings.setValue("key", 1); },
            [&](QSettings::Status done, qx::platform::ErrorCode) { status = int(done); });
        if (c.removed) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        held.release();
        // The callback refers to this iteration's `status`, so the write has to finish before the
        // iteration ends.
        EXPECT_TRUE(qx::ini::flush(10000)) << c.folder;
        EXPECT_EQ(status, int(c.status)) << c.folder;
        EXPECT_EQ(QFileInfo(folder).isDir(), !c.removed) << c.folder;
        EXPECT_EQ(QFileInfo::exists(path), !c.removed) << c.folder;
    }
    qInstallMessageHandler(before);
    std::lock_guard lock(warningsMutex);
    // One line in total: the kept folder must add none.
    EXPECT_EQ(warnings, QStringList({"Could not write Quillet.ini as its folder is gone"}));
}
