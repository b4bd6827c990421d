// Records 1920 x 1080 of the X display at 30 and 60 fps while a page scrolls
// under it, side by side with ffmpeg's x11grab and libx264 at the same rate
// control (the same preset and quality, every picture kept as grabbed), both
// on the same two cores: achieved frame rate, CPU seconds a recorded second
// and file size, each round in turn, then the medians of the ratios. The
// page is painted by a child process on the other cores, so the CPU time of
// each side is its recorder's alone.
//
// QX_BENCH_CORES ("6,7") picks the two cores, else the last two this process
// may use; QX_BENCH_SECONDS (10) and QX_BENCH_ROUNDS (3) set the runs.
#include "bench/recording/cpu_time.h"
#include "capture/recording/mp4_writer.h"
#include "capture/recording/recording_engine.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace qx::capture::recording;

namespace {

constexpr int width = 1920;
constexpr int height = 1080;

int setting(const char* name, int fallback)
{
    const int value = qEnvironmentVariableIntValue(name);
    return value > 0 ? value : fallback;
}

// The two cores of the recorders, and the others this process may use.
struct Cores {
    std::vector<int> recording;
    std::vector<int> rest;
    std::string list(const std::vector<int>& cores) const
    {
        std::string text;
        for (int c : cores)
            text += (text.empty() ? "" : ",") + std::to_string(c);
        return text;
    }
};

Cores pickCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    std::vector<int> all;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &allowed))
            all.push_back(c);
    Cores cores;
    for (const QString& part : qEnvironmentVariable("QX_BENCH_CORES").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int c = part.trimmed().toInt(&ok);
        if (ok && std::find(all.begin(), all.end(), c) != all.end())
            cores.recording.push_back(c);
    }
    if (cores.recording.size() != 2) {
        cores.recording.clear();
        for (std::size_t i = all.size() >= 2 ? all.size() - 2 : 0; i < all.size(); ++i)
            cores.recording.push_back(all[i]);
    }
    for (int c : all)
        if (std::find(cores.recording.begin(), cores.recording.end(), c) == cores.recording.end())
            cores.rest.push_back(c);
    return cores;
}

void pinTo(const std::vector<int>& cores)
{
    if (cores.empty())
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int c : cores)
        CPU_SET(c, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// A page of text-like rows, headings and pictures, taller than the screen;
// its first screenful is repeated at its end, so that it scrolls round.
std::vector<std::uint32_t> makePage(int pageHeight)
{
    std::vector<std::uint32_t> page(static_cast<std::size_t>(width) * (pageHeight + height), 0xFFFFFFFFu);
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const auto fill = [&](int x, int y, int w, int h, std::uint32_t colour) {
        for (int row = y; row < y + h && row < pageHeight; ++row)
            std::fill_n(page.begin() + static_cast<std::ptrdiff_t>(row) * width + x, std::min(w, width - x), colour);
    };
    for (int y = 40; y < pageHeight - 40;) {
        if (next() % 9 == 0) { // a picture: a smooth gradient
            const int h = 160 + static_cast<int>(next() % 160);
            const int x0 = 120 + static_cast<int>(next() % 400);
            for (int row = 0; row < h && y + row < pageHeight; ++row)
                for (int col = 0; col < 640; ++col)
                    page[static_cast<std::size_t>(y + row) * width + x0 + col] = 0xFF000000u
                        | static_cast<std::uint32_t>((col * 255 / 640) << 16 | (row * 255 / h) << 8 | (128 + col / 8));
            y += h + 24;
            continue;
        }
        const bool heading = next() % 7 == 0;
        const int glyphHeight = heading ? 18 : 11;
        const std::uint32_t ink = heading ? 0xFF1450C8u : 0xFF1C212Au;
        for (int x = 120; x < width - 200;) {
            const int word = 2 + static_cast<int>(next() % 9);
            for (int g = 0; g < word; ++g, x += heading ? 12 : 8) {
                const std::uint32_t bits = next();
                for (int stroke = 0; stroke < 4; ++stroke)
                    if (bits >> stroke & 1)
                        fill(x + stroke * 2 % 7, y + static_cast<int>(bits >> (4 + stroke * 3) & 7), 2,
                            glyphHeight - static_cast<int>(bits >> (16 + stroke) & 3), ink);
            }
            x += heading ? 14 : 9;
        }
        y += heading ? 40 : 24;
    }
    std::copy_n(page.begin(), static_cast<std::ptrdiff_t>(width) * height,
        page.begin() + static_cast<std::ptrdiff_t>(width) * pageHeight);
    return page;
}

// A full-screen window in which the page scrolls 6 pixels every 1/60 s, with
// a box moving over it and a picture that changes each time, as a person
// scrolls a page beside a playing video.
class Animation {
public:
    Animation()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {0, 1};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, width, height, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(connection_, window_);
        depth_ = screen->root_depth;
        gc_ = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc_, window_, 0, nullptr);
        page_ = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, depth_, page_, window_, width, pageHeight + height);
        const std::vector<std::uint32_t> page = makePage(pageHeight);
        const int band = 60;
        for (int top = 0; top < pageHeight + height; top += band)
            put(page_, page.data() + static_cast<std::size_t>(top) * width, width, band, 0, top);
        thread_ = std::thread([this] { run(); });
    }
    ~Animation()
    {
        running_ = false;
        thread_.join();
        xcb_disconnect(connection_);
    }

private:
    static constexpr int pageHeight = 4 * height;

    void put(xcb_drawable_t target, const std::uint32_t* pixels, int w, int h, int x, int y)
    {
        xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc_, static_cast<std::uint16_t>(w),
            static_cast<std::uint16_t>(h), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, depth_,
            static_cast<std::uint32_t>(w) * h * 4, reinterpret_cast<const std::uint8_t*>(pixels));
    }

    void run()
    {
        constexpr int videoWidth = 480;
        constexpr int videoHeight = 270;
        std::vector<std::uint32_t> video(static_cast<std::size_t>(videoWidth) * videoHeight);
        auto due = std::chrono::steady_clock::now();
        for (int frame = 0; running_; ++frame) {
            xcb_copy_area(connection_, page_, window_, gc_, 0, static_cast<std::int16_t>(frame * 6 % pageHeight), 0, 0,
                width, height);
            const int boxX = 200 + (frame * 9) % (width - 600);
            const std::uint32_t box = 0xFF000000u | static_cast<std::uint32_t>(frame * 2654435761u >> 8);
            const xcb_rectangle_t rectangle{static_cast<std::int16_t>(boxX), 700, 240, 160};
            xcb_change_gc(connection_, gc_, XCB_GC_FOREGROUND, &box);
            xcb_poly_fill_rectangle(connection_, window_, gc_, 1, &rectangle);
            for (int y = 0; y < videoHeight; ++y)
                for (int x = 0; x < videoWidth; ++x)
                    video[static_cast<std::size_t>(y) * videoWidth + x] = 0xFF000000u
                        | static_cast<std::uint32_t>(((x + frame * 5) & 255) << 16 | ((y * 2 + frame * 3) & 255) << 8
                            | (((x ^ y) + frame) & 255));
            put(window_, video.data(), videoWidth, videoHeight, width - videoWidth - 60, 80);
            // A round trip, so that the painting keeps pace with the server.
            std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
            if (frame == 0 && write(STDOUT_FILENO, "1", 1) != 1)
                return;
            due += std::chrono::microseconds(16'667);
            std::this_thread::sleep_until(due);
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_gcontext_t gc_;
    xcb_pixmap_t page_;
    std::uint8_t depth_ = 24;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

constexpr char animateArgument[] = "--animate";

// This program started again with animateArgument, on `cores`; it paints
// until its standard input closes. Made once the page scrolls.
class AnimationProcess {
public:
    explicit AnimationProcess(const std::string& cores)
    {
        int ends[2];
        int ready[2];
        // Close-on-exec, so that only the child's standard input and output stay open in it.
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        if (pipe2(ready, O_CLOEXEC) != 0) {
            close(ends[0]);
            close(ends[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ready[1], STDOUT_FILENO);
        std::string self = "/proc/self/exe";
        std::string argument = animateArgument;
        std::string list = cores;
        char* argv[] = {self.data(), argument.data(), list.data(), nullptr};
        if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        close(ready[1]);
        stop_ = ends[1];
        char byte = 0;
        if (pid_ > 0 && read(ready[0], &byte, 1) != 1)
            pid_ = -pid_; // it ended before painting
        close(ready[0]);
    }
    ~AnimationProcess()
    {
        if (stop_ >= 0)
            close(stop_);
        if (pid_ != 0)
            waitpid(pid_ > 0 ? pid_ : -pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
    int stop_ = -1;
};

int animateUntilInputCloses(const char* cores)
{
    std::vector<int> list;
    for (const QString& part : QString::fromLatin1(cores).split(QLatin1Char(','), Qt::SkipEmptyParts))
        list.push_back(part.toInt());
    pinTo(list);
    Animation animation;
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0;
}

// Runs a program to its end; its own CPU seconds, negative when it failed.
double runAlone(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return cpuSeconds(usage);
}

// The frame times of 1/fps that a picture of the file fills: pictures taken
// in a burst after a stall share one.
int filledFrameTimes(const QString& path, int fps)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts_time", "-of", "csv=p=0", path});
    probe.waitForFinished();
    std::vector<long long> filled;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double time = line.trimmed().toDouble(&ok);
        if (ok)
            filled.push_back(std::llround(time * fps));
    }
    std::sort(filled.begin(), filled.end());
    return static_cast<int>(std::unique(filled.begin(), filled.end()) - filled.begin());
}

struct Run {
    bool ok = false;
    double fps = 0; // pictures recorded a second
    double cpu = 0; // CPU seconds a recorded second
    double megabytes = 0;
    QString preset; // x264's preset
    QString detail;
};

Run ours(int fps, int seconds, const QString& path)
{
    Options options;
    options.region = QRect(0, 0, width, height);
    options.path = path;
    options.fps = fps;
    options.cursor = true;
    Control control;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        control.stop = 1;
    });
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const Result r = recordScreen(options, control, {});
    stopper.join();
    Run run;
    if (!r.error.isEmpty()) {
        run.detail = r.error;
        return run;
    }
    const double recorded = static_cast<double>(std::max<std::int64_t>(1, r.elapsed)) / 1000.0;
    run.ok = true;
    run.fps = filledFrameTimes(r.path, fps) / recorded;
    run.cpu = (cpuSeconds(RUSAGE_SELF) - cpuBefore) / recorded;
    run.megabytes = static_cast<double>(r.bytes) / 1e6;
    const int at = r.encoder.indexOf(QLatin1String("x264 "));
    run.preset = at < 0 ? QStringLiteral("ultrafast") : r.encoder.mid(at + 5).section(QLatin1Char(' '), 0, 0);
    run.preset.remove(QLatin1Char(','));
    run.detail = r.encoder + QStringLiteral("; ") + r.timing;
    return run;
}

// ffmpeg's x11grab with libx264 at our rate control; every grabbed picture
// is kept as it came (no duplicates filling a constant rate), so that the
// frames in the file are the pictures it took. After a stall x11grab takes
// the pictures it missed in a burst, at once, where we leave their frame
// times out: both are counted by the frame times they fill.
Run reference(int fps, int seconds, const QString& path, const QString& preset, const std::string& cores)
{
    Run run;
    const double cpu = runAlone({"taskset", "-c", cores, "ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab",
        "-draw_mouse", "1", "-framerate", std::to_string(fps), "-video_size",
        std::to_string(width) + "x" + std::to_string(height), "-t", std::to_string(seconds), "-i",
        qEnvironmentVariable("DISPLAY").toStdString() + ".0+0,0", "-fps_mode", "passthrough", "-c:v", "libx264",
        "-preset", preset.toStdString(), "-profile:v", "high", "-x264-params", "8x8dct=1", "-crf",
        std::to_string(quantizer(80)), "-pix_fmt", "yuv420p", "-g", std::to_string(2 * fps), path.toStdString()});
    if (cpu < 0) {
        run.detail = QStringLiteral("did not run to its end");
        return run;
    }
    run.ok = true;
    run.fps = static_cast<double>(filledFrameTimes(path, fps)) / seconds;
    run.cpu = cpu / seconds;
    run.megabytes = static_cast<double>(QFileInfo(path).size()) / 1e6;
    run.preset = preset;
    return run;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void printRun(const char* who, int fps, const Run& run)
{
    if (!run.ok) {
        std::printf("  %-7s %2d fps: %s\n", who, fps, qPrintable(run.detail));
        return;
    }
    std::printf("  %-7s %2d fps: %5.1f fps achieved, %.2f CPU s a recorded second, %6.1f MB  (%s)\n", who, fps, run.fps,
        run.cpu, run.megabytes, qPrintable(run.detail.isEmpty() ? run.preset : run.detail));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == animateArgument)
        return animateUntilInputCloses(argv[2]);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("recording_bench: needs an X display\n");
        return 0;
    }
    const Cores cores = pickCores();
    const std::string recordingCores = cores.list(cores.recording);
    // Before any thread starts, so that every thread of ours is on the two cores.
    pinTo(cores.recording);
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const AnimationProcess animation(cores.list(cores.rest.empty() ? cores.recording : cores.rest));
    if (!animation.started()) {
        std::printf("recording_bench: the animation did not start\n");
        return 1;
    }
    const int seconds = setting("QX_BENCH_SECONDS", 10);
    const int rounds = setting("QX_BENCH_ROUNDS", 3);
    std::printf("recording 1920 x 1080 for %d s, %d rounds, both recorders on cores %s\n", seconds, rounds,
        recordingCores.c_str());
    struct Ratios {
        std::vector<double> oursFps, theirFps, cpu, oursCpu, theirCpu, size;
    };
    Ratios byRate[2];
    for (int round = 1; round <= rounds; ++round) {
        std::printf("round %d\n", round);
        for (int i = 0; i < 2; ++i) {
            const int fps = i == 0 ? 30 : 60;
            const Run a = ours(fps, seconds, dir.filePath(QStringLiteral("ours-%1-%2.mp4").arg(fps).arg(round)));
            printRun("quillet", fps, a);
            const Run b = reference(fps, seconds, dir.filePath(QStringLiteral("ffmpeg-%1-%2.mp4").arg(fps).arg(round)),
                a.ok ? a.preset : QStringLiteral("ultrafast"), recordingCores);
            printRun("ffmpeg", fps, b);
            if (!a.ok || !b.ok)
                continue;
            Ratios& r = byRate[i];
            r.oursFps.push_back(a.fps);
            r.theirFps.push_back(b.fps);
            r.oursCpu.push_back(a.cpu);
            r.theirCpu.push_back(b.cpu);
            r.cpu.push_back(a.cpu / b.cpu);
            r.size.push_back(a.megabytes / b.megabytes);
        }
    }
    std::printf("medians (quillet against ffmpeg, the same two cores):\n");
    for (int i = 0; i < 2; ++i) {
        const Ratios& r = byRate[i];
        std::printf("  %d fps: %.1f fps achieved against %.1f; CPU %.2f s a recorded second against %.2f (%.2fx); "
                    "file %.2fx the size\n",
            i == 0 ? 30 : 60, median(r.oursFps), median(r.theirFps), median(r.oursCpu), median(r.theirCpu),
            median(r.cpu), median(r.size));
    }
    return 0;
}
