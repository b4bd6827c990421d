// Time from a capture request to the first drawn overlay frame (grab, window
// list, overlays up) and the memory the open overlays hold, on one and two
// 1920 x 1080 monitors and on one 3840 x 2160 monitor; the grab alone beside
// ImageMagick's `import -window root`. Each layout runs in a child process on
// an X server of its own, started here. Then the capture key, pressed from
// outside, timed to the first changed pixel beside flameshot's, and pressed
// as a person presses it under openbox, each press timed.
//
//   overlay_bench [--side-by-side] [--person-presses]
//
// Either flag runs only that part (both: those two).
#include "bench/overlay/person_presses.h"
#include "bench/overlay/side_by_side.h"
#include "capture/screen/capture.h"
#include "capture/screen/grabber.h"
#include "capture/uikit/phosphor_icons.h"
#include "capture/uikit/quillet_module.h"

#include <benchmark/benchmark.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using qx::capture::Capture;
using qx::capture::CaptureSession;

// width and height are those of the whole X screen: two 1920 monitors side by side make it 3840
// wide.
struct Layout {
    const char* name;
    int width;
    int height;
    bool split; // two monitors side by side
};

const Layout layouts[]
    = {{"1x1920x1080", 1920, 1080, false}, {"2x1920x1080", 3840, 1080, true}, {"1x3840x2160", 3840, 2160, false}};

// The second field of statm counts resident pages: 25600 pages of 4096 bytes give 100 MiB. A file
// that can't be opened gives 0.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The callback holds `this`, so a Controller has to stay where it was built. `capture` is declared
// after `engine` and so is destroyed first, while the engine it points to still exists.
struct Controller {
    Controller()
    {
        qx::uikit::prepareEngine(engine);
        Capture::Callbacks callbacks;
        callbacks.overlayShown = [this] { ++shown; };
        capture = std::make_unique<Capture>(&engine, std::move(callbacks));
    }
    QQmlEngine engine;
    std::unique_ptr<Capture> capture;
    int shown = 0;
};

// Times toggle() up to the overlayShown callback. Each round then closes the capture with the
// timer paused, so the next one starts from Idle and the closing isn't counted.
void requestToOverlay(benchmark::State& state)
{
    Controller c;
    // Read once the engine and the Capture exist, so overlay_MiB holds only what is added after
    // them, the windows made by the first capture included.
    const double before = residentMiB();
    double held = 0;
    // The first capture also makes the overlay windows; it is reported apart.
    QElapsedTimer first;
    first.start();
    c.capture->toggle();
    // qWaitFor runs the event loop while it waits; a plain sleep would keep the GUI thread from
    // ever bringing the overlay up.
    if (!QTest::qWaitFor([&] { return c.shown == 1; }, 10000)) {
        state.SkipWithError("the overlay did not come up");
        return;
    }
    state.counters["first_ms"] = double(first.elapsed());
    c.capture->session().act(CaptureSession::Cancel);
    if (!QTest::qWaitFor([&] { return c.capture->state() == Capture::Idle; }, 10000)) {
        state.SkipWithError("the overlay did not close");
        return;
    }
    for (auto _ : state) {
        // `shown` only grows, so each round waits for one more than the count so far: after the
        // first capture the target is 2.
        const int target = c.shown + 1;
        c.capture->toggle();
        if (!QTest::qWaitFor([&] { return c.shown == target; }, 10000)) {
            state.SkipWithError("the overlay did not come up");
            break;
        }
        state.PauseTiming();
        // Read while the overlay is still up; the largest growth of any round is the one reported.
        held = std::max(held, residentMiB() - before);
        c.capture->session().act(CaptureSession::Cancel);
        if (!QTest::qWaitFor([&] { return c.capture->state() == Capture::Idle; }, 10000)) {
            state.SkipWithError("the overlay did not close");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["overlay_MiB"] = held;
}

// One Grabber serves all rounds, so making it stays outside the timing.
void grabAlone(benchmark::State& state)
{
    qx::capture::Grabber grabber;
    QString log;
    for (auto _ : state)
        benchmark::DoNotOptimize(grabber.grab(&log, false));
}

// Each round covers the whole life of the program, from its start to its exit, and not the grab
// alone. The pixels go out raw to /dev/null, so no image compression is in the figure.
void importRoot(benchmark::State& state)
{
    std::vector<std::string> args{"import", "-window", "root", "rgba:/dev/null"};
    // The pointers lead into `args`, which must not change while argv is in use; the closing null
    // ends the list for posix_spawnp.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawnp(&pid, "import", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("import is not installed");
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, 0) < 0 || status != 0) {
            state.SkipWithError("import failed");
            break;
        }
    }
}

// The overlays' warm-up from a new engine: the GUI thread's longest wait
// between two ticks of a 1 ms timer meanwhile, and how long until they are warm.
bool overlaysWarmed = false;
QtMessageHandler otherHandler = nullptr;

// The end of the warm-up is seen only by this text in the log: if the plug-in's wording changes,
// warmUp runs into its 20 s limit. Every message is still passed on to the handler that was there
// before.
void noteWarmed(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    overlaysWarmed = overlaysWarmed || text.contains(QLatin1String("overlay(s) warmed in"));
    if (otherHandler)
        otherHandler(type, context, text);
}

// A 1 ms timer shows when the GUI thread is busy: with ticks at 5 ms and then at 48 ms, the gap is
// 43 ms. Both counters keep the worst of the rounds, not their mean.
void warmUp(benchmark::State& state)
{
    qint64 longestGap = 0, warmMs = 0;
    for (auto _ : state) {
        Controller c;
        // Cleared before the handler goes in and the warm-up starts, or the flag left by the round
        // before would end this one at its first tick.
        overlaysWarmed = false;
        otherHandler = qInstallMessageHandler(noteWarmed);
        QEventLoop loop;
        QElapsedTimer clock;
        // Starting from 0 makes the wait before the first tick count as a gap too.
        qint64 last = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longestGap = std::max(longestGap, clock.elapsed() - last);
            last = clock.elapsed();
            // The flag is looked at only on a tick, so the warm time is that of the first tick
            // after the message. Past 20 s the loop ends without it.
            if (overlaysWarmed || last > 20000)
                loop.quit();
        });
        clock.start();
        tick.start(1);
        c.capture->prewarmIn(0);
        loop.exec();
        // Put back in every round: were noteWarmed left installed, the next install would return
        // it as otherHandler and it would call itself without end.
        qInstallMessageHandler(otherHandler);
        if (!overlaysWarmed) {
            state.SkipWithError("the overlays did not warm up");
            break;
        }
        warmMs = std::max(warmMs, last);
    }
    state.counters["gui_gap_ms"] = double(longestGap);
    state.counters["warm_ms"] = double(warmMs);
}

// Real time, because much of the work is done in other processes, the X server and `import`, whose
// CPU time is not counted in this one.
BENCHMARK(requestToOverlay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(grabAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(importRoot)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed three rounds, each with a new engine.
BENCHMARK(warmUp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// ---- the X servers of the layouts ----

pid_t startServer(const Layout& layout, std::string* display)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    // Width, height and depth in Xvfb's form, such as "3840x1080x24".
    const std::string size = std::to_string(layout.width) + "x" + std::to_string(layout.height) + "x24";
    // With -displayfd the server picks a free display itself and writes its number to the pipe
    // once it accepts clients, so no number has to be agreed on and no sleep is needed.
    std::vector<std::string> args{
        "Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", size, "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, "Xvfb", nullptr, nullptr, argv.data(), environ) == 0;
    // The parent's copy of the write end has to go before the read: otherwise a server that dies
    // early would leave the loop below waiting for ever instead of meeting the end of the pipe.
    close(fds[1]);
    std::string number;
    char ch = 0;
    while (started && read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close(fds[0]);
    *display = ":" + number;
    // No number means no usable server, so the caller gets 0 and must not use `display`. Otherwise
    // the caller owns the process and has to end it and wait for it.
    return number.empty() ? 0 : pid;
}

// Two RandR monitors, each half of the screen (sent by hand: libxcb counts a
// SetMonitor with outputs wrong).
void splitScreen(const Layout& layout)
{
    // Connects to whatever DISPLAY names, so the caller sets that first.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 6), nullptr));
    auto* res
        = xcb_randr_get_screen_resources_current_reply(c, xcb_randr_get_screen_resources_current(c, root), nullptr);
    const xcb_randr_output_t output
        = res && res->num_outputs ? xcb_randr_get_screen_resources_current_outputs(res)[0] : 0;
    std::free(res);
    for (int half = 0; half < 2; ++half) {
        const char* name = half ? "right" : "left";
        auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        // The request as it goes over the wire: the fixed header, the monitor and one output, back
        // to back with no padding between them.
        struct {
            xcb_randr_set_monitor_request_t header;
            xcb_randr_monitor_info_t monitor;
            xcb_randr_output_t output;
        } request{};
        request.header.window = root;
        request.monitor.name = atom ? atom->atom : 0;
        std::free(atom);
        // For a width of 3840 the halves start at x 0 and 1920, each 1920 wide.
        request.monitor.x = std::int16_t(half * layout.width / 2);
        request.monitor.width = std::uint16_t(layout.width / 2);
        request.monitor.height = std::uint16_t(layout.height);
        // Four pixels to the millimetre, about 102 dpi: 1920 x 1080 becomes 480 x 270 mm.
        request.monitor.width_in_millimeters = request.monitor.width / 4;
        request.monitor.height_in_millimeters = request.monitor.height / 4;
        // The output goes to the left half only. Naming it again for the right half would take it
        // away from the left monitor, which would then be deleted for having none.
        const bool takeOutput = half == 0 && output;
        request.monitor.nOutput = takeOutput ? 1 : 0;
        request.output = output;
        // xcb uses the two entries in front of the one it is given for itself, hence three parts
        // with the data in the last.
        iovec parts[3];
        parts[2].iov_base = &request;
        // The output's bytes are sent only when nOutput is 1, so that the length agrees with the
        // count.
        parts[2].iov_len = sizeof request.header + sizeof request.monitor + (takeOutput ? sizeof output : 0);
        xcb_protocol_request_t kind{1, &xcb_randr_id, XCB_RANDR_SET_MONITOR, 0};
        // The check waits for the server's answer, so each monitor is dealt with before the
        // connection closes; an error is dropped.
        std::free(xcb_request_check(c, xcb_void_cookie_t{xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &kind)}));
    }
    xcb_disconnect(c);
}

// The benchmarks above in a child process on an X server with that layout; 1 when they failed.
int layoutFigures(const Layout& layout, char** argv)
{
    std::string display;
    const pid_t server = startServer(layout, &display);
    if (!server) {
        std::fprintf(stderr, "Xvfb did not start for %s\n", layout.name);
        return 1;
    }
    // Set before splitScreen connects and before the child is spawned, since both find the server
    // through it.
    setenv("DISPLAY", display.c_str(), 1);
    if (layout.split)
        splitScreen(layout);
    // Sends the child's main() into its benchmark branch; without it the child would start servers
    // and children of its own again.
    setenv("QUILLET_BENCH_LAYOUT", layout.name, 1);
    pid_t child = 0;
    // Stays 1 when the spawn fails, so that counts as a failure as well.
    int status = 1;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) == 0)
        waitpid(child, &status, 0);
    // Removed again so that programs started later don't inherit it.
    unsetenv("QUILLET_BENCH_LAYOUT");
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    // The raw wait status is nonzero for a nonzero exit code and for a death by signal alike.
    return status != 0;
}

// Runs `part` on a 1920 x 1080 X server started for it; its failures.
int onServerOfItsOwn(const char* name, int (*part)())
{
    std::string display;
    // The name serves only the error message here; the screen is not split.
    const pid_t server = startServer({name, 1920, 1080, false}, &display);
    if (!server) {
        std::fprintf(stderr, "Xvfb did not start for %s\n", name);
        return 1;
    }
    setenv("DISPLAY", display.c_str(), 1);
    const int failures = part();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return failures;
}

} // namespace

// Plays two roles: with QUILLET_BENCH_LAYOUT set it is the child that runs the benchmarks on the
// server it was given, otherwise the parent that starts servers and adds up failures. Only the
// child makes a QGuiApplication, since that connects to DISPLAY, which the parent changes from
// part to part.
int main(int argc, char** argv)
{
    if (const char* layout = std::getenv("QUILLET_BENCH_LAYOUT")) {
        QGuiApplication app(argc, argv);
        qx::icons::loadPhosphorFonts();
        std::printf("layout %s\n", layout);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    bool sideBySide = false, personPresses = false;
    for (int i = 1; i < argc; ++i) {
        sideBySide = sideBySide || std::strcmp(argv[i], "--side-by-side") == 0;
        personPresses = personPresses || std::strcmp(argv[i], "--person-presses") == 0;
    }
    // No flag runs everything; either flag leaves out the layouts.
    const bool all = !sideBySide && !personPresses;
    int failures = 0;
    if (all) {
        for (const Layout& layout : layouts)
            failures += layoutFigures(layout, argv);
    }
    // A folder already set in the environment wins over the one built in.
    if (!std::getenv("QUILLET_BIN_DIR"))
        setenv("QUILLET_BIN_DIR", QUILLET_BUILT_PROGRAMS, 1);
    if (all || sideBySide)
        failures += onServerOfItsOwn("the side-by-side figure", runSideBySide);
    if (all || personPresses)
        failures += onServerOfItsOwn("the person's presses", runPersonPresses);
    // Brought down to 0 or 1, as an exit status keeps only its low 8 bits.
    return failures == 0 ? 0 : 1;
}
