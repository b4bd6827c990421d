// The recording worker as the capture plug-in starts it: the capture launcher
// with "--recording-worker", one request line on its input, progress and the
// final line on its output, its log on standard error.
#include "qx/platform/media.h"
#include "tests/host/plugin_process.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/small_disk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

using namespace qx::testhost;
namespace media = qx::platform::media;

namespace {

// Each object is one worker process: the constructor starts it, run() sends a request and reads up
// to the final line, and process() lets a test wait for the exit and read the log afterwards.
class Worker {
public:
    explicit Worker(const HostFolder& host, const TempFolder& home, const std::string& locale = "zh_CN")
    {
        auto options
            = StandInHost::launcher("QuilletCapture", host.path(), {"--app-dir", host.path(), "--recording-worker"});
        // The environment has to be complete before PluginProcess is built from these options.
        // HOME points into the test's own folder, and the locale picks the language of the error
        // texts the tests compare.
        options.environment["HOME"] = home.path();
        options.environment["QUILLET_RECORDING_LOCALE"] = locale;
        process_ = std::make_unique<PluginProcess>(options);
    }

    // Sends the request and gives the final line (empty when none came).
    json::Value run(const json::Object& request)
    {
        process_->sendLine(json::dump(json::Value(request)));
        // The 20 seconds count anew for each line, so a long run goes on as long as progress keeps
        // coming.
        while (const std::optional<std::string> line = process_->nextLine(20s)) {
            // A line that is not JSON becomes an empty value instead of ending the loop.
            json::Value answer = json::parse(*line).value_or(json::Value());
            if (answer.get("done").asBool())
                return answer;
        }
        return {};
    }
    PluginProcess& process() { return *process_; }

private:
    // Held by pointer because the options are filled in the constructor's body, before the process
    // can be built.
    std::unique_ptr<PluginProcess> process_;
};

// A small H.264 MP4: `frames` pictures of 64 x 48 at 10 a second, each a shade brighter.
void writeVideo(const std::string& path, int frames)
{
    // The ASSERT macros return from this helper only, so they need it to be void, and the calling
    // test goes on after a failure here.
    media::HResult hr = 0;
    auto sink = media::Mp4Sink::create(path, &hr);
    ASSERT_TRUE(sink) << std::hex << hr;
    media::VideoSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.fps = 10;
    settings.gop = 20;
    ASSERT_EQ(sink->addVideo(settings), 0u);
    ASSERT_EQ(sink->begin(), 0u);
    const int stride = sink->nv12Stride();
    // NV12 holds a full plane of brightness and then half as many bytes of colour. With a stride
    // of 64 that is 3072 + 1536 = 4608 bytes. The sink's stride is used, not the width, since rows
    // may be padded. 128 is neutral colour, so the pictures are grey.
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(stride) * settings.height * 3 / 2, 128);
    for (int i = 0; i < frames; ++i) {
        // Only the brightness plane changes: 40, 60, 80 and so on. Picture 10 gets 240; picture 11
        // would wrap to 4, so brightness rises for at most 11 pictures.
        std::fill_n(picture.begin(), static_cast<std::size_t>(stride) * settings.height, std::uint8_t(40 + 20 * i));
        // Time steps of 1,000,000 units of 100 ns are a tenth of a second, which matches the fps
        // of 10.
        ASSERT_EQ(sink->writeVideo(picture.data(), i * 1'000'000LL), 0u);
    }
    ASSERT_EQ(sink->finalize(), 0u);
}

std::vector<std::string> entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order; sorting lets two listings be compared with ==.
    std::sort(names.begin(), names.end());
    return names;
}

// A last line without a newline still counts, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    return all;
}

// GoogleTest builds a new fixture for each test, so the folders are not shared between tests.
// Workers are locals of the test bodies and are gone before these folders are.
class RecordingWorkerRun : public ::testing::Test {
protected:
    HostFolder host;
    TempFolder home, work;
};

} // namespace

TEST_F(RecordingWorkerRun, AGifInputThatIsNoRegularFileEndsWithTheConversionErrorAndLeavesNothing)
{
    writeVideo(work / "own.mp4", 3);
    const std::string own = readFile(work / "own.mp4");
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here; a
    // worker that just opened it would hang and send no final line.
    ASSERT_EQ(::mkfifo((work / "fifo.mp4").c_str(), 0600), 0);
    // This input never ends, so reading it whole would never finish.
    ASSERT_EQ(::symlink("/dev/zero", (work / "zero.mp4").c_str()), 0);
    // The link leads to a good video that converts below, so being a link is the only reason to
    // refuse it.
    ASSERT_EQ(::symlink((work / "own.mp4").c_str(), (work / "link.mp4").c_str()), 0);
    // Listed after the inputs are made, so that anything more found later came from a worker.
    const std::vector<std::string> before = entries(work.path());

    for (const char* input : {"fifo.mp4", "zero.mp4", "link.mp4"}) {
        Worker worker(host, home);
        const json::Value last = worker.run({{"operation", "gif"}, {"input", work / input}, {"path", work / "out.gif"},
            {"scratch", work.path()}, {"fps", 10}});
        EXPECT_EQ(last.get("error").asString(), "无法生成 GIF（错误 80070005）。") << input;
        EXPECT_EQ(last.get("path").asString(), "") << input;
        // A failed conversion is told in the final line, not by the exit code, which stays 0.
        EXPECT_EQ(worker.process().waitExit(), 0) << input;
        EXPECT_EQ(entries(work.path()), before) << input; // no scratch file, no GIF
    }
    EXPECT_EQ(readFile(work / "own.mp4"), own);

    // The same file named directly converts.
    Worker worker(host, home);
    const json::Value made = worker.run({{"operation", "gif"}, {"input", work / "own.mp4"}, {"path", work / "out.gif"},
        {"scratch", work.path()}, {"fps", 10}});
    EXPECT_EQ(made.get("error").asString(), "");
    EXPECT_EQ(made.get("path").asString(), work / "out.gif");
    // Three pictures at 10 a second, converted at 10 a second, stay three frames.
    EXPECT_EQ(made.get("frames").asNumber(), 3);
    EXPECT_EQ(readFile(work / "out.gif").substr(0, 6), "GIF89a");
    EXPECT_EQ(worker.process().waitExit(), 0);
    std::vector<std::string> after = before;
    // Apart from the GIF the folder must be as before, so a successful run also has to remove its
    // scratch files. The new name goes in at the end and needs sorting to match entries().
    after.push_back("out.gif");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(entries(work.path()), after);
}

TEST_F(RecordingWorkerRun, EachRefusedHardwareEncoderIsOneLogLineWithoutTheLibrarysOwn)
{
    Worker worker(host, home);
    // Scale 2 gives two hardware candidates (doubled and not) before the software ones.
    const json::Value last = worker.run({{"operation", "record"}, {"path", work / "w.mp4"},
        {"region", json::Array{0, 0, 96, 64}}, {"fps", 30}, {"scale", 2}, {"syntheticMs", 300}});
    ASSERT_EQ(last.get("error").asString(), "");
    const std::string refused = last.get("refused").asString();
    std::size_t gpuRefusals = 0; // entries "GPU <scale>x: <step> 0x<code>; "
    // The walk relies on the last entry ending in "; " too: find then gives size - 2, and at
    // becomes size, which ends the loop. An empty text gives no pass at all.
    for (std::size_t at = 0; at < refused.size(); at = refused.find("; ", at) + 2)
        gpuRefusals += refused.compare(at, 4, "GPU ") == 0;
    if (gpuRefusals == 0)
        GTEST_SKIP() << "a hardware encoder opened here: " << last.get("encoder").asString();
    // Waiting for the exit first means the log read below is complete.
    EXPECT_EQ(worker.process().waitExit(), 0);

    std::size_t refusalLines = 0;
    // Matches a line that starts with a name and a pointer in brackets, such as "[abc @ 0x55d0] ".
    const std::regex libraryLine(R"(^\[[A-Za-z0-9_]+ @ 0x[0-9a-f]+\] )");
    for (const std::string& line : lines(worker.process().fullLog())) {
        EXPECT_FALSE(std::regex_search(line, libraryLine)) << line;
        // rfind with position 0 looks only at the start of the line, so this adds 1 for a line
        // with that prefix.
        refusalLines += line.rfind("Recording: no hardware encoder opened: ", 0) == 0;
    }
    EXPECT_EQ(refusalLines, gpuRefusals) << refused;
}

// A recording that meets a full disk says why, in the person's language,
// beside the failing step and its code.
TEST_F(RecordingWorkerRun, AFullDiskIsTheFailuresReasonInThePersonsLanguage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"zh_CN", "录屏失败：write video：磁盘空间不足（0x80070070）"},
        {"en_US", "Recording failed: write video: There is not enough space on the disk (0x80070070)"},
        {"ru_RU", "Запись не удалась: write video: Недостаточно места на диске (0x80070070)"},
    };
    for (const auto& [locale, message] : cases) {
        SCOPED_TRACE(locale);
        // Each language gets its own folder and disk. Locals are destroyed in reverse order, so
        // the worker goes before the disk, and the disk before the folder it is mounted on.
        TempFolder folder;
        qx::testsupport::SmallDisk disk(folder.path(), "256k");
        ASSERT_TRUE(disk.mounted());
        ASSERT_TRUE(disk.fill(48 * 1024));
        Worker worker(host, home, locale);
        // A minute of 640 x 480 at 30 a second is 1800 pictures at quality 100, meant to outgrow a
        // disk of 256 KiB long before the end.
        const json::Value last = worker.run({{"operation", "record"}, {"path", folder / "full.mp4"},
            {"region", json::Array{0, 0, 640, 480}}, {"fps", 30}, {"quality", 100}, {"syntheticMs", 60000}});
        // Only the start is compared, so the error may go on after the code.
        EXPECT_EQ(last.get("error").asString().substr(0, std::string(message).size()), message)
            << last.get("error").asString();
        // Pictures were already taken when the disk filled up, so the failure came during the
        // recording and not on opening the file.
        EXPECT_GT(last.get("frames").asNumber(), 0);
        EXPECT_EQ(worker.process().waitExit(), 0);
    }
}
