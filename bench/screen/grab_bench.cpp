// Grabbing 1920 x 1080 and 3840 x 2160 of the desktop through MIT-SHM,
// through plain GetImage, and with ImageMagick's `import -window root`, on
// the display named by DISPLAY (run it under an X server at least 3840 x 2160
// for the large size: xvfb-run -s "-screen 0 3840x2160x24 -noreset"). One
// connection stays open for the whole run, so a server that resets when its
// last client leaves keeps its monitors between the grabbers.
#include "qx/platform/grab.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <cstdio>

#include <string>
#include <vector>

extern char** environ;

namespace {

using qx::platform::grab::Rect;
using qx::platform::grab::RegionGrabber;

bool fits(const Rect& region)
{
    for (const Rect& m : qx::platform::grab::monitors()) {
        if (m.x == 0 && m.y == 0 && m.width >= region.width && m.height >= region.height)
            return true;
    }
    return false;
}

void grab(benchmark::State& state, bool sharedMemory)
{
    const Rect region{0, 0, int(state.range(0)), int(state.range(1))};
    if (!fits(region)) {
        state.SkipWithError("the display is smaller than the region");
        return;
    }
    auto grabber = RegionGrabber::open(region, false, nullptr, sharedMemory);
    if (!grabber || grabber->sharedMemory() != sharedMemory) {
        state.SkipWithError("no grabber of that kind on this display");
        return;
    }
    std::vector<std::uint8_t> pixels(std::size_t(region.width) * region.height * 4);
    for (auto _ : state) {
        if (!grabber->grab(pixels.data()))
            state.SkipWithError("the server refused the copy");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size()));
}

void sharedMemoryGrab(benchmark::State& state)
{
    grab(state, true);
}
void getImageGrab(benchmark::State& state)
{
    grab(state, false);
}

void importRoot(benchmark::State& state)
{
    const Rect region{0, 0, int(state.range(0)), int(state.range(1))};
    if (!fits(region)) {
        state.SkipWithError("the display is smaller than the region");
        return;
    }
    std::vector<std::string> args{"import", "-window", "root", "-crop",
        std::to_string(region.width) + "x" + std::to_string(region.height) + "+0+0", "rgba:/dev/null"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "import", nullptr, nullptr, argv.data(), environ) != 0 || waitpid(pid, &status, 0) < 0
            || status != 0) {
            state.SkipWithError("import failed (imagemagick)");
            break;
        }
    }
}

BENCHMARK(sharedMemoryGrab)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(getImageGrab)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
BENCHMARK(importRoot)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    xcb_connection_t* keepAlive = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(keepAlive)) {
        std::fprintf(stderr, "grab_bench: no X display\n");
        xcb_disconnect(keepAlive);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    xcb_disconnect(keepAlive);
    return 0;
}
