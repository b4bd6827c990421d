// A minute's recording through the real plug-in and its worker from a
// microphone whose clock runs 0.1 % fast: a pipe source of a private sound
// server, fed 48,048 frames a second while it says 48,000. Beeps in its sound
// and flashes on the screen mark the same moments; the track keeps to the
// pictures at the end as at the start.
#include "recording_run.h"

#include "mp4_probe.h"
#include "tests/support/sound_server.h"

#include <QFile>

#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <iostream>
#include <numbers>
#include <numeric>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace qx::testhost;

namespace {

constexpr double deviceFast = 0.001;
constexpr int rate = 48'000;
constexpr auto markEvery = 2500ms;
constexpr auto markLength = 150ms;
constexpr QRect flashPlace{300, 200, 80, 80}; // inside the region the recording picks

// The server's default input, fed from a FIFO at a pace of this test's
// choosing: what the test writes is what the device captures, when it writes
// it. Each mark is a beep written as a white square shows on the screen.
class PacedMicrophone {
public:
    explicit PacedMicrophone(const SoundServer& server)
        : fifo_(folder_ / "microphone")
    {
        loaded_ = pactl(server,
                      {"load-module", "module-pipe-source", "source_name=quillet_paced", "file=" + fifo_,
                          "format=s16le", "rate=48000", "channels=2"})
            && pactl(server, {"set-default-source", "quillet_paced"});
        if (!loaded_)
            return;
        fd_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        loaded_ = fd_ >= 0 && makeFlash();
        if (loaded_)
            feeder_ = std::thread([this] { feed(); });
    }
    ~PacedMicrophone()
    {
        running_ = false;
        if (feeder_.joinable())
            feeder_.join();
        if (fd_ >= 0)
            ::close(fd_);
        if (x_)
            xcb_disconnect(x_);
    }
    PacedMicrophone(const PacedMicrophone&) = delete;
    PacedMicrophone& operator=(const PacedMicrophone&) = delete;

    bool ready() const { return loaded_; }

private:
    bool pactl(const SoundServer& server, std::vector<std::string> arguments)
    {
        PluginProcess::Options options;
        options.program = "/usr/bin/pactl";
        options.arguments = std::move(arguments);
        options.environment = {{"PULSE_SERVER", server.address()}, {"HOME", folder_.path()}};
        PluginProcess pactl(options);
        return pactl.waitExit(10s) == 0;
    }

    bool makeFlash()
    {
        x_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(x_))
            return false;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x_)).data;
        flash_ = xcb_generate_id(x_);
        const std::uint32_t values[] = {screen->white_pixel, 1};
        xcb_create_window(x_, XCB_COPY_FROM_PARENT, flash_, screen->root, std::int16_t(flashPlace.x()),
            std::int16_t(flashPlace.y()), std::uint16_t(flashPlace.width()), std::uint16_t(flashPlace.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_flush(x_);
        return true;
    }

    void show(bool shown)
    {
        if (shown) {
            xcb_map_window(x_, flash_);
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(x_, flash_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        } else {
            xcb_unmap_window(x_, flash_);
        }
        std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr)); // done when it returns
    }

    // Every 2 ms, the frames the device has captured by then: a beep of
    // 1 kHz through each mark, silence between.
    void feed()
    {
        const auto began = std::chrono::steady_clock::now();
        std::int64_t written = 0;
        std::vector<std::int16_t> block;
        bool flashing = false;
        while (running_) {
            const std::chrono::duration<double> since = std::chrono::steady_clock::now() - began;
            const auto due = static_cast<std::int64_t>(since.count() * rate * (1 + deviceFast));
            const double inMark = std::fmod(since.count(), std::chrono::duration<double>(markEvery).count());
            const bool marking = inMark < std::chrono::duration<double>(markLength).count() && since > markEvery;
            if (marking != flashing)
                show(flashing = marking);
            block.clear();
            for (; written < due; ++written) {
                // The frame's own moment on the monotonic clock.
                const double at = static_cast<double>(written) / (rate * (1 + deviceFast));
                const double phase = std::fmod(at, std::chrono::duration<double>(markEvery).count());
                const bool beep = phase < std::chrono::duration<double>(markLength).count() && at > 2.5;
                const auto value
                    = beep ? static_cast<std::int16_t>(std::sin(at * 2 * std::numbers::pi * 1000) * 8000) : 0;
                block.push_back(value);
                block.push_back(value);
            }
            // A source nobody records from reads nothing: what the pipe
            // cannot hold then is lost, as a device's sound nobody takes.
            // Pieces of PIPE_BUF are written whole or not at all, so frames stay whole.
            const auto* bytes = reinterpret_cast<const char*>(block.data());
            for (std::size_t at = 0, size = block.size() * sizeof(std::int16_t); at < size; at += PIPE_BUF) {
                if (::write(fd_, bytes + at, std::min<std::size_t>(PIPE_BUF, size - at)) < 0) {
                    if (errno != EAGAIN)
                        return;
                    break;
                }
            }
            std::this_thread::sleep_for(2ms);
        }
    }

    TempFolder folder_;
    std::string fifo_;
    bool loaded_ = false;
    int fd_ = -1;
    xcb_connection_t* x_ = nullptr;
    xcb_window_t flash_ = 0;
    std::atomic<bool> running_{true};
    std::thread feeder_;
};

class SoundDriftRun : public RecordingRun {
protected:
    void SetUp() override
    {
        RecordingRun::SetUp();
        ASSERT_TRUE(server.running()) << "no PulseAudio server";
        ASSERT_TRUE(microphone.ready()) << "the server took no pipe source";
    }

    SoundServer server;
    PacedMicrophone microphone{server};
};

// Where the square shows in the pictures: the times, in seconds, of the
// first picture of each flash.
std::vector<double> flashes(const QString& path)
{
    std::vector<double> found;
    bool white = false;
    forEachFrame(path, [&](const QImage& picture, double time) {
        // The square's middle, in the region's pictures (its corner at 200, 150).
        const QRgb seen = picture.pixel(flashPlace.center().x() - 200, flashPlace.center().y() - 150);
        const bool now = qRed(seen) > 200 && qGreen(seen) > 200 && qBlue(seen) > 200;
        if (now && !white)
            found.push_back(time);
        white = now;
    });
    return found;
}

double mean(const std::vector<double>& values)
{
    return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

} // namespace

TEST_F(SoundDriftRun, AMinuteFromAMicrophoneWhoseClockRunsFastKeepsToThePictures)
{
    auto host = start("RecordingMicrophone=true\nRecordingFrameRate=30\n", {{"PULSE_SERVER", server.address()}});
    ASSERT_NO_FATAL_FAILURE(startRecording(*host));
    recordFor(63s);
    const QString path = stopRecording(*host);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    ASSERT_FALSE(path.isEmpty());

    // Each beep begins where a silence ends; each flash pairs with the beep
    // nearest it.
    const std::vector<Silence> silent = silences(path);
    const std::vector<double> shown = flashes(path);
    std::vector<double> offsets; // the beep's time less the flash's, s
    for (const double flash : shown) {
        double nearest = 1e9;
        for (const Silence& s : silent) {
            if (s.end >= 0 && std::fabs(s.end - flash) < std::fabs(nearest))
                nearest = s.end - flash;
        }
        if (std::fabs(nearest) < 1.0)
            offsets.push_back(nearest);
    }
    std::cout << "silences " << describe(silent) << "\nbeep less flash, ms:";
    for (const double o : offsets)
        std::cout << ' ' << std::lround(o * 1000);
    std::cout << '\n';
    ASSERT_GE(shown.size(), 22u);
    ASSERT_GE(offsets.size(), shown.size() - 1) << "flashes without their beep";

    // Three marks each side, so that a picture's time (a thirtieth of a
    // second) weighs less than the drift to catch: 63 ms over the minute.
    const double atStart = mean({offsets.begin(), offsets.begin() + 3});
    const double atEnd = mean({offsets.end() - 3, offsets.end()});
    EXPECT_LT(std::fabs(atStart), 0.05) << "the track is " << atStart * 1000 << " ms off the pictures at the start";
    EXPECT_LT(std::fabs(atEnd), 0.05) << "the track is " << atEnd * 1000 << " ms off the pictures at the end";
    EXPECT_LT(std::fabs(atEnd - atStart), 0.025)
        << "the track drifted " << (atEnd - atStart) * 1000 << " ms from the pictures in a minute";
    QFile::remove(path);
}
