/*
 * Covers writing a picture as a PNG copy, dropping copies past their age, and the asynchronous
 * variant that reports the finished path through a callback. Each test works in a ScratchFolder of
 * its own, so directory listings can be compared exactly. The 6 by 4 picture made here is
 * recognised later by its decoded size, and files are back-dated instead of waiting for them to
 * grow old. The asynchronous tests must run or pump the event loop, because the answer is
 * delivered through it.
 */
#include "capture/stores/copy_as_file.h"

#include "tests/capture/stores/scratch_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace qx::captureplugin;
using qx::capture::testing::ScratchFolder;

namespace {

QImage picture()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    return image;
}

// Returns void because the ASSERT macros need it; a failure in here ends this helper only, and the
// calling test goes on.
void age(const QString& path, qint64 hours)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime::currentDateTime().addSecs(-hours * 3600), QFileDevice::FileModificationTime));
}

} // namespace

TEST(CopyAsFile, WritesNewPngFilesOwnerOnly)
{
    ScratchFolder data;
    const QString folder = data.file("copied");
    const QString first = writePictureCopy(picture(), folder);
    const QString second = writePictureCopy(picture(), folder);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first, second);
    const QString name = QFileInfo(first).fileName();
    EXPECT_TRUE(name.startsWith("Quillet_") && name.endsWith(".png")) << name.toStdString();
    // In the same second the second copy takes the counter.
    if (QFileInfo(second).fileName().size() != name.size()) {
        // chopped(4) takes off ".png", so the counter goes before the extension. Names of equal
        // length mean the clock passed into the next second between the two calls, and then no
        // counter is expected.
        EXPECT_EQ(QFileInfo(second).fileName(), name.chopped(4) + "_1.png");
    }
    EXPECT_EQ(QImage(first).size(), QSize(6, 4));
    EXPECT_EQ(ScratchFolder::mode(folder), 0700u);
    EXPECT_EQ(ScratchFolder::mode(first), 0600u);
    EXPECT_EQ(data.entries("copied").size(), 2);
}

TEST(CopyAsFile, CopiesAtTheSameTimeNeverShareAName)
{
    ScratchFolder data;
    constexpr int copies = 8;
    std::vector<QString> paths(copies);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector sized beforehand, so no lock is needed; the
    // joins have to come before the paths are read.
    for (int i = 0; i < copies; ++i)
        threads.emplace_back([&, i] { paths[std::size_t(i)] = writePictureCopy(picture(), data.path()); });
    for (std::thread& t : threads)
        t.join();
    QSet<QString> distinct;
    for (const QString& path : paths) {
        EXPECT_FALSE(path.isEmpty());
        distinct.insert(path);
    }
    EXPECT_EQ(distinct.size(), copies);
    EXPECT_EQ(data.entries().size(), copies);
}

TEST(CopyAsFile, OldCopiesAreRemovedAndOthersStay)
{
    ScratchFolder data;
    data.write("old.png", "o");
    data.write("recent.png", "r");
    data.write(".hidden.png", "h");
    QDir(data.path()).mkdir("sub");
    age(data.file("old.png"), 25);
    age(data.file("recent.png"), 23);
    age(data.file(".hidden.png"), 25);
    // Of the two files aged 25 hours only the one without a leading dot goes, which gives the
    // count of 1; at 23 hours a copy is still young enough.
    EXPECT_EQ(pruneOldCopies(data.path(), copyMaxAgeMs), 1);
    EXPECT_EQ(data.entries(), (QStringList{".hidden.png", "recent.png", "sub"}));
    EXPECT_EQ(pruneOldCopies(data.file("missing"), copyMaxAgeMs), 0);
    EXPECT_EQ(pruneOldCopies(QString(), copyMaxAgeMs), 0);

    // Writing a copy also prunes its folder: once aged to 30 hours, recent.png disappears without
    // a direct call to pruneOldCopies.
    age(data.file("recent.png"), 30);
    EXPECT_FALSE(writePictureCopy(picture(), data.path()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data.file("recent.png")));
}

TEST(CopyAsFile, NullPictureCreatesNothing)
{
    ScratchFolder data;
    EXPECT_TRUE(writePictureCopy(QImage(), data.file("copied")).isEmpty());
    EXPECT_TRUE(writePictureCopy(picture(), QString()).isEmpty());
    EXPECT_TRUE(data.entries().isEmpty());
}

TEST(CopyAsFile, AsyncCopyReachesTheClipboardOnTheGuiThread)
{
    ScratchFolder data;
    QObject context;
    QEventLoop loop;
    // If the timer ended the loop instead of the callback, this text would remain and the check
    // for an existing file would fail.
    QString result = QStringLiteral("not called");
    writePictureCopyAsync(&context, picture(), data.path(), [&](const QString& path) {
        result = path;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit); // a bound, not a wait
    loop.exec();
    ASSERT_FALSE(result.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(result));

    // A null picture is still answered, with an empty path, so a caller waiting for the callback
    // is not left hanging.
    bool called = false;
    writePictureCopyAsync(&context, QImage(), data.path(), [&](const QString& path) {
        called = path.isEmpty();
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(called);
}

TEST(CopyAsFile, AGoneContextGetsNoAnswerAndTheFileStays)
{
    ScratchFolder data;
    auto* context = new QObject;
    bool called = false;
    writePictureCopyAsync(context, picture(), data.path(), [&](const QString&) { called = true; });
    // No events have been processed since the call, so the context is gone before an answer could
    // be delivered.
    delete context;
    // The answer is posted right after the file is written; a generous bound.
    const auto written = [&] {
        const QStringList names = data.entries();
        return names.size() == 1 && QImage(data.file(names[0])).size() == QSize(6, 4);
    };
    // Decoding the one file in the folder tells a finished picture from a partial one. 6000 rounds
    // of 10 ms give the write up to 60 seconds.
    for (int i = 0; i < 6000 && !written(); ++i)
        QThread::msleep(10);
    // Delivers whatever is still posted, so that an answer sent in spite of the deleted context
    // would set called before it is checked.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(data.entries().size(), 1);
    EXPECT_FALSE(copyFileToClipboard(data.file("missing.png")));
}
