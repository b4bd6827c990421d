#include "capture/recording/recording_engine.h"
#include "capture/recording/recording_recovery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace qx::capture::recording;

namespace {

// The temporary name a worker gives the take of `recording`.
QString take(const QString& recording)
{
    return recording + QStringLiteral(".mp4.0123456789abcdef0123456789abcdef.partial.mp4");
}

} // namespace

// What a plug-in that went away left in the recording folder: playable takes
// get the recording's name with a mark, never over a file; a take still
// written is waited for; what holds no picture goes; what is no take of ours
// stays.
TEST(RecordingRecovery, TakesGetTheirRecordingsNameWithAMark)
{
    QTemporaryDir sources, folder;
    QDir dir(folder.path());
    Options o;
    o.region = QRect(0, 0, 96, 64);
    o.path = sources.filePath("take.mp4");
    Control control;
    ASSERT_EQ(recordSynthetic(o, 300, control, {}).error, QString());
    const auto place = [&](const QString& name) { ASSERT_TRUE(QFile::copy(o.path, dir.filePath(name))); };

    place(take("Quillet_20250101_101010_001"));
    place(take("Quillet_20250101_101010_002"));
    place("Quillet_20250101_101010_002_recovered.mp4"); // a name already taken
    place(take("Quillet_20250101_101010_003")); // held open a moment, as by a worker finishing it
    QFile(dir.filePath(take("Quillet_empty"))).open(QIODevice::WriteOnly); // killed before its first fragment
    place("notes.partial.mp4"); // not a take's name
    ASSERT_TRUE(QFile::link(o.path, dir.filePath(take("Quillet_link"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(take("Quillet_fifo"))).constData(), 0600), 0);

    const int held = ::open(QFile::encodeName(dir.filePath(take("Quillet_20250101_101010_003"))).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    std::thread release([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // the worker's last writes
        ::close(held);
    });
    const QStringList recovered = recoverInterruptedRecordings(folder.path());
    release.join();

    EXPECT_EQ(recovered,
        (QStringList{dir.filePath("Quillet_20250101_101010_001_recovered.mp4"),
            dir.filePath("Quillet_20250101_101010_002_recovered_2.mp4"),
            dir.filePath("Quillet_20250101_101010_003_recovered.mp4")}));
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"Quillet_20250101_101010_001_recovered.mp4", "Quillet_20250101_101010_002_recovered.mp4",
            "Quillet_20250101_101010_002_recovered_2.mp4", "Quillet_20250101_101010_003_recovered.mp4",
            take("Quillet_fifo"), take("Quillet_link"), "notes.partial.mp4"}));
    EXPECT_TRUE(recoverInterruptedRecordings(folder.path()).isEmpty()) << "each is recovered once";
}

TEST(RecordingRecovery, ATakeStillWrittenIsLeftForTheNextStart)
{
    QTemporaryDir folder;
    const QString name = folder.filePath(take("Quillet_20250101_101010_004"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)); // a worker that goes on writing
    EXPECT_TRUE(recoverInterruptedRecordings(folder.path(), std::chrono::milliseconds(300)).isEmpty());
    EXPECT_TRUE(QFile::exists(name));
}
