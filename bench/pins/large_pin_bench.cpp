// An 80-megapixel PNG pinned as a file handed in is pinned: read and decoded
// reduced to the pin's largest picture (as on the worker thread), then the
// pin window made and drawn (on the GUI thread). Counters: the PNG's size,
// each step's time and the whole. Argument 1: the picture carries what other
// programs write, an sRGB ICC profile and a text.
#include "capture/pins/pin_window.h"
#include "capture/settings/clipboard_pictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A photograph's worth of detail: smooth colours with a little noise, so
// the PNG neither shrinks to nothing nor stays raw.
QByteArray largePng(QSize size, bool withMetadata)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int noise = int(random.generate() & 7);
            line[x] = qRgb((x / 16 + noise) & 255, (y / 16 + noise) & 255, ((x + y) / 32) & 255);
        }
    }
    if (withMetadata) {
        image.setColorSpace(QColorSpace::SRgb);
        image.setText(QStringLiteral("Software"), QStringLiteral("a screenshot tool"));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void pinLargePicture(benchmark::State& state)
{
    const QSize size(10000, 8000);
    const QByteArray png = largePng(size, state.range(0) == 1);
    // The pin's largest picture: 60 million pixels.
    const int bound = int(std::lround(size.width() * std::sqrt(60000000.0 / (double(size.width()) * size.height()))));
    double decodeMs = 0, windowMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QImage picture = qx::loadPicture(png, bound);
        decodeMs = timer.nsecsElapsed() / 1e6;
        timer.start();
        qx::capture::PinWindow pin(picture, QPoint(100, 100), {}, QPoint(960, 540), true, std::nullopt);
        QCoreApplication::processEvents();
        windowMs = timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(pin.hasWindow());
        if (state.range(0) == 1 && !picture.colorSpace().isValid())
            state.SkipWithError("the colour space was lost");
    }
    state.counters["png_MiB"] = png.size() / 1048576.0;
    state.counters["decode_ms"] = decodeMs;
    state.counters["pin_window_ms"] = windowMs;
    state.counters["total_ms"] = decodeMs + windowMs;
}

} // namespace

BENCHMARK(pinLargePicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
