// A take an interrupted recording left, at a start whose media module is
// missing: it stays as it was (unread, it would count as one without a
// picture and be removed), and the next start that has the module recovers it.
#include "tests/capture/recording/recording_run.h"

#include "tests/capture/recording/mp4_probe.h"

#include <cstdlib>
#include <filesystem>

using namespace qx::testhost;

namespace {

class MediaModuleRecovery : public RecordingRun { };

// Runs with QUILLET_BIN_DIR naming `folder` while it lives.
class ProgramsFrom {
public:
    explicit ProgramsFrom(const std::string& folder)
        : built_(binDir())
    {
        ::setenv("QUILLET_BIN_DIR", folder.c_str(), 1);
    }
    ~ProgramsFrom() { ::setenv("QUILLET_BIN_DIR", built_.c_str(), 1); }
    ProgramsFrom(const ProgramsFrom&) = delete;
    ProgramsFrom& operator=(const ProgramsFrom&) = delete;

private:
    std::string built_;
};

} // namespace

TEST_F(MediaModuleRecovery, ATakeWaitsForAStartThatCanReadIt)
{
    ASSERT_NO_FATAL_FAILURE(interruptRecording(true));
    const QStringList left = files("*.partial.mp4");
    ASSERT_EQ(left.size(), 1u);

    // The launcher and the library without the module beside them.
    const TempFolder programs("quillet-without-media");
    for (const char* file : {"QuilletCapture", "libQuilletCaptureApp.so"})
        std::filesystem::copy_file(binPath(file), programs / file);
    {
        const ProgramsFrom copies(programs.path());
        auto host = start("");
        ASSERT_TRUE(eventually([&] {
            return host->process().log().find("interrupted recordings left for a later start") != std::string::npos;
        })) << host->process().log();
        EXPECT_EQ(files("*.partial.mp4"), left);
        EXPECT_TRUE(files("*_recovered*.mp4").isEmpty());
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }

    auto host = start("");
    const auto notice = host->waitNotification("quillet/notify", 30s);
    ASSERT_TRUE(notice) << host->process().log();
    EXPECT_EQ(notice->get("params").get("title").asString(), "录屏已找回");
    EXPECT_TRUE(files("*.partial.mp4").isEmpty());
    const QStringList recovered = files("*_recovered.mp4");
    ASSERT_EQ(recovered.size(), 1u) << files("*").join(' ').toStdString();
    EXPECT_GE(decodeFrames(recordings.filePath(recovered.first())).size(), 10u);
}
