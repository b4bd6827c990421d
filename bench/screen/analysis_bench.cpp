// Element reading and changed-region search on a 3840 x 2160 picture, and
// HDR tone mapping in megapixels per second.
#include "capture/screen/element_reader.h"
#include "capture/screen/hdr_pixels.h"
#include "capture/util/capture_util.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <random>

namespace {

// A desktop-like picture: panels, framed boxes, lines of "words" and tables.
QImage desktop()
{
    QImage image(3840, 2160, QImage::Format_RGB32);
    image.fill(qRgb(235, 235, 238));
    QPainter p(&image);
    // A fixed seed gives the same words, and so the same picture, on each run.
    std::mt19937 random(7);
    for (int panel = 0; panel < 12; ++panel) {
        // Panels fill a grid of four columns and three rows with cells of 960 x 720: panel 5 is in
        // column 1, row 1, and starts at (980, 740).
        const QRect r((panel % 4) * 960 + 20, (panel / 4) * 720 + 20, 900, 680);
        p.setPen(QColor(60, 60, 60));
        p.setBrush(QColor(250, 250, 250));
        p.drawRect(r);
        for (int line = 0; line < 20; ++line) {
            int x = r.x() + 24;
            // A word is at most 99 pixels wide, so one that starts just before this limit still
            // ends well inside the panel.
            while (x < r.right() - 200) {
                const int w = 20 + int(random() % 80);
                p.fillRect(x, r.y() + 30 + line * 24, w, 14, QColor(30, 30, 30));
                x += w + 8;
            }
        }
        for (int row = 0; row <= 6; ++row)
            p.drawLine(r.x() + 24, r.y() + 520 + row * 24, r.right() - 24, r.y() + 520 + row * 24);
    }
    return image;
}

const QImage& picture()
{
    // Built on the first call and shared from then on, so both searches work on the same pixels.
    static const QImage image = desktop();
    return image;
}

void elementReading(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::capture::ElementReader::read(picture(), picture().rect(), 1.0));
    state.SetItemsProcessed(state.iterations() * picture().width() * picture().height());
}
BENCHMARK(elementReading)->Unit(benchmark::kMillisecond);

void changedRegionSearch(benchmark::State& state)
{
    // A copy with its own pixels, so that the rectangle painted next does not show in the shared
    // picture.
    QImage changed = picture().copy();
    QPainter(&changed).fillRect(QRect(0, 1400, 700, 760), QColor(20, 30, 50));
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::capture::changedRegion(picture(), changed, picture().rect(), 4, 0.3));
    state.SetItemsProcessed(state.iterations() * picture().width() * picture().height());
}
BENCHMARK(changedRegionSearch)->Unit(benchmark::kMillisecond);

void toneMapping(benchmark::State& state)
{
    const int w = 3840;
    const int h = 2160;
    std::vector<std::uint16_t> pixels(std::size_t(w) * h * 4);
    std::mt19937 random(3);
    // Every fourth value is the alpha, 1.0 as a half float; the colours run from 0 to 3.999, so
    // many lie above 1.0.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = i % 4 == 3 ? 0x3C00 : qx::capture::floatToHalf(float(random() % 4000) / 1000.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(qx::capture::toneMapHdr(pixels.data(), w, h, w * 8, 240));
    // kIsRate divides by the measured time, so the value given is the total over all iterations,
    // about 8.29 megapixels for each.
    state.counters["MP/s"]
        = benchmark::Counter(double(w) * h / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(toneMapping)->Unit(benchmark::kMillisecond);

} // namespace
