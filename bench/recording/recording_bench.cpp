// Records 1920 x 1080 of the X display at 30 and 60 fps while a window keeps
// changing under it, and the same with ffmpeg's x11grab and libx264 at the
// same rate control: achieved frame rate, CPU time and file size. The window
// is painted by a child process of its own, so the CPU time of each side is
// its recorder's process alone.
#include "bench/recording/cpu_time.h"
#include "capture/recording/mp4_writer.h"
#include "capture/recording/recording_engine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

using namespace qx::capture::recording;

namespace {

constexpr int seconds = 20;
constexpr int width = 1920;
constexpr int height = 1080;

// A full-screen window repainted with a moving pattern at 30 Hz, in rows, so
// that every frame differs the way a scrolling page does.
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
        gc_ = xcb_generate_id(connection_);
        xcb_create_gc(connection_, gc_, window_, 0, nullptr);
        depth_ = screen->root_depth;
        thread_ = std::thread([this] { run(); });
    }
    ~Animation()
    {
        running_ = false;
        thread_.join();
        xcb_disconnect(connection_);
    }

private:
    void run()
    {
        const int band = 60;
        std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * band);
        for (int frame = 0; running_; ++frame) {
            for (int top = 0; top < height; top += band) {
                for (int y = 0; y < band; ++y)
                    for (int x = 0; x < width; ++x)
                        rows[static_cast<std::size_t>(y * width + x)]
                            = static_cast<std::uint32_t>(((x + frame * 7) ^ (y + top + frame * 3)) * 2654435761u);
                xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, width, band, 0,
                    static_cast<std::int16_t>(top), 0, depth_, static_cast<std::uint32_t>(rows.size() * 4),
                    reinterpret_cast<const std::uint8_t*>(rows.data()));
            }
            xcb_flush(connection_);
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    xcb_gcontext_t gc_;
    std::uint8_t depth_ = 24;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

constexpr char animateArgument[] = "--animate";

// This program started again with animateArgument; it paints until its
// standard input closes.
class AnimationProcess {
public:
    AnimationProcess()
    {
        int ends[2];
        // Close-on-exec, so that only the child's standard input stays open in it.
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
        std::string self = "/proc/self/exe";
        std::string argument = animateArgument;
        char* argv[] = {self.data(), argument.data(), nullptr};
        if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, environ) != 0)
            pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[0]);
        stop_ = ends[1];
    }
    ~AnimationProcess()
    {
        if (stop_ >= 0)
            close(stop_);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
    int stop_ = -1;
};

int animateUntilInputCloses()
{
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

// Our recording; returns the x264 preset it used.
QString ours(int fps, const QString& path)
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
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    if (!r.error.isEmpty()) {
        std::printf("quillet %d fps: %s\n", fps, qPrintable(r.error));
        return QStringLiteral("superfast");
    }
    std::printf("quillet  %2d fps: %5.1f fps achieved, CPU %5.1f s, %6.1f MB  (%s; %s)\n", fps,
        static_cast<double>(r.frames) * 1000.0 / static_cast<double>(std::max<std::int64_t>(1, r.elapsed)), cpu,
        static_cast<double>(r.bytes) / 1e6, qPrintable(r.encoder), qPrintable(r.timing));
    return r.encoder.section(QLatin1Char(' '), 1, 1);
}

void reference(int fps, const QString& path, const QString& preset)
{
    const double cpu = runAlone({"ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "1",
        "-framerate", std::to_string(fps), "-video_size", std::to_string(width) + "x" + std::to_string(height), "-t",
        std::to_string(seconds), "-i", qEnvironmentVariable("DISPLAY").toStdString() + ".0+0,0", "-c:v", "libx264",
        "-preset", preset.toStdString(), "-crf", std::to_string(quantizer(80)), "-pix_fmt", "yuv420p", "-g",
        std::to_string(2 * fps), path.toStdString()});
    if (cpu < 0) {
        std::printf("ffmpeg %d fps: did not run to its end\n", fps);
        return;
    }
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
        {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames", "-of",
            "csv=p=0", path});
    probe.waitForFinished();
    const double frames = probe.readAllStandardOutput().trimmed().toDouble();
    std::printf("ffmpeg   %2d fps: %5.1f fps achieved, CPU %5.1f s, %6.1f MB\n", fps, frames / seconds, cpu,
        static_cast<double>(QFileInfo(path).size()) / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("recording_bench: needs an X display\n");
        return 0;
    }
    if (argc == 2 && std::string(argv[1]) == animateArgument)
        return animateUntilInputCloses();
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const AnimationProcess animation;
    if (!animation.started()) {
        std::printf("recording_bench: the animation did not start\n");
        return 1;
    }
    for (int fps : {30, 60}) {
        const QString preset = ours(fps, dir.filePath(QStringLiteral("ours-%1.mp4").arg(fps)));
        reference(fps, dir.filePath(QStringLiteral("ffmpeg-%1.mp4").arg(fps)), preset);
    }
    return 0;
}
