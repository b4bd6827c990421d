/*
 * Checks that opening the output folder clears away temporary files left by an earlier run, and
 * that the folder ends up private to its owner, whether it existed or not. A file goes only if its
 * name has the form of the writer's temporary files and it is older than the given start time.
 */
#include "capture/stores/out_folder.h"

#include "tests/capture/stores/scratch_folder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qx::capture;
using qx::capture::testing::ScratchFolder;

namespace {

void touch(const QString& path, const QDateTime& when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// Opening the folder removes the half-written files of writes a killed run
// left; finished pictures stay for the host, and so do writes begun since.
TEST(OutFolder, OpeningRemovesOnlyWhatKilledWritesLeft)
{
    ScratchFolder data;
    const QString out = data.file("out");
    const QDateTime since = QDateTime::currentDateTime();
    const QDateTime before = since.addSecs(-5);
    const QStringList left{".4812-1.qimg.4812-1-55.tmp", ".4812-1.qxproj.4812-2-56.tmp"};
    const QStringList kept{"4812-1.qimg", "4812-1.qxproj", "notes.txt", ".notes.txt.4812-3-57.tmp"};
    for (const QString& name : left + kept) {
        // The time is set after writing, because writing would bring it back to the present.
        data.write("out/" + name, "x");
        touch(data.file("out/" + name), before);
    }
    // Its name has the same form as those removed, so only its time, not earlier than since, saves
    // it.
    data.write("out/.4813-1.qimg.4813-1-58.tmp", "this run's copy under way");
    ::chmod(QFile::encodeName(out).constData(), 0755);

    openOutFolder(out, since);
    QStringList expected = kept + QStringList{".4813-1.qimg.4813-1-58.tmp"};
    expected.sort();
    EXPECT_EQ(data.entries("out"), expected);
    EXPECT_EQ(ScratchFolder::mode(out), 0700u);

    // Here the parent folder is missing as well, and both levels are created.
    const QString fresh = data.file("fresh/out");
    openOutFolder(fresh, since);
    EXPECT_EQ(ScratchFolder::mode(fresh), 0700u);
}
