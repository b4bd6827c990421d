// A plug-in killed during a recording: its worker finishes the take (or, when
// it was killed too, the take plays up to its last fragment), and the next
// start gives it the recording's name with a mark and says so once.
#include "recording_run.h"

#include "mp4_probe.h"

#include <QFileInfo>

using namespace qx::testhost;

namespace {

class RecoveryRun : public RecordingRun { };

// Whether a fragmented MP4 was finished: its last box is the 16 bytes of the
// fragments' index offset ("mfro").
bool finished(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() > 16 && file.seek(file.size() - 16)
        && file.read(8).mid(4) == "mfro";
}

} // namespace

TEST_F(RecoveryRun, AKilledPlugInsRecordingIsRecoveredAtTheNextStartWithOneNotice)
{
    for (const bool workerToo : {false, true}) {
        SCOPED_TRACE(workerToo ? "the plug-in and its worker killed" : "the plug-in killed");
        ASSERT_NO_FATAL_FAILURE(interruptRecording(workerToo));
        // Started again at once: a worker still finishing its take is waited for.
        auto host = start("");
        const auto notice = host->waitNotification("quillet/notify", 30s);
        ASSERT_TRUE(notice) << host->process().log();
        const json::Value& params = notice->get("params");
        EXPECT_EQ(params.get("title").asString(), "录屏已找回");
        const QStringList recovered = files("*_recovered.mp4");
        ASSERT_EQ(recovered.size(), 1u) << files("*").join(' ').toStdString();
        EXPECT_EQ(
            params.get("text").asString(), "上次录屏没有正常结束，已保存为 " + recovered.first().toStdString() + "。");
        EXPECT_TRUE(files("*.partial.mp4").isEmpty());
        const QString path = recordings.filePath(recovered.first());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Quillet_"));
        EXPECT_GE(decodeFrames(path).size(), 10u) << "a second of pictures plays";
        // A worker that outlived its plug-in finished the file: it ends with the fragments' index.
        EXPECT_EQ(finished(path), !workerToo);
        // One notice: nothing more comes before the plug-in ends.
        host->process().closeInput();
        while (const auto message = host->nextMessage(5s))
            EXPECT_NE(message->get("method").asString(), "quillet/notify") << json::dump(*message);
        EXPECT_EQ(host->process().waitExit(), 0);
        QFile::remove(path);
    }
}
