// The long capture's frames of a full-HD region: read out of the window that
// holds it (Composite), copied from the screen, and copied from the screen
// with the program's windows asked where they are around each copy.
#include "capture/longcapture/kept_out_stream.h"
#include "capture/longcapture/screen_copy_stream.h"
#include "capture/longcapture/window_frame_stream.h"

#include "qx/platform/window_mirror.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace qx::capture::scroll;

namespace {

const QRect region(0, 0, 1920, 1080);
QWindow* page = nullptr; // holds the region
QWindow* panel = nullptr; // one of the program's own, over the region

// Takes frames without the pace of 16 ms between them.
void readFrames(benchmark::State& state, FrameStream& stream)
{
    std::uint64_t seen = 0;
    for (auto _ : state) {
        FrameStream::Frame frame = stream.next(seen, 1000);
        seen = frame.sequence;
        benchmark::DoNotOptimize(frame.picture.constBits());
        state.PauseTiming();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < FramePace::intervalMs)
            ;
        state.ResumeTiming();
    }
}

void BM_ReadFullHdFromTheWindow(benchmark::State& state)
{
    auto mirror = qx::platform::WindowMirror::follow(qx::platform::WindowId(page->winId()));
    if (!mirror) {
        state.SkipWithError("no Composite extension");
        return;
    }
    WindowFrameStream stream(std::move(mirror), region, std::make_unique<ScreenCopyStream>(region), nullptr);
    readFrames(state, stream);
}
BENCHMARK(BM_ReadFullHdFromTheWindow)->Unit(benchmark::kMillisecond);

void BM_CopyFullHdFromTheScreen(benchmark::State& state)
{
    ScreenCopyStream stream(region);
    readFrames(state, stream);
}
BENCHMARK(BM_CopyFullHdFromTheScreen)->Unit(benchmark::kMillisecond);

void BM_CopyFullHdLeavingOutAWindow(benchmark::State& state)
{
    KeptOutStream stream(
        std::make_unique<ScreenCopyStream>(region), ownWindowPlaces({qx::platform::WindowId(panel->winId())}), region);
    readFrames(state, stream);
}
BENCHMARK(BM_CopyFullHdLeavingOutAWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QWindow pageWindow;
    pageWindow.setFlags(Qt::FramelessWindowHint);
    pageWindow.setGeometry(region);
    pageWindow.show();
    QWindow panelWindow;
    panelWindow.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panelWindow.setGeometry(600, 400, 560, 160);
    panelWindow.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents();
    page = &pageWindow;
    panel = &panelWindow;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
