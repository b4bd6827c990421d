// Composing a 3840x2160 document with 100 items in each redaction mode, tile by
// tile and flattened, a 5,000-point pen stroke, a redraw of a 4K screen under
// two blur redactions that cover half of it each, and ten dotted ellipses,
// lines or arrows far larger than their picture; per-tile p50/p95 counters.
#include "capture/annotation/compositor.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/undo_commands.h"

#include "qx/platform/fonts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace qx::capture::annot;

namespace {

const QSize canvas(3840, 2160);

QImage picture()
{
    QImage image(canvas, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256);
    }
    return image;
}

Document document(RedactMode mode)
{
    Document d;
    d.canvas = canvas;
    QList<Item> items;
    for (int i = 0; i < 100; ++i) {
        Item item;
        const int x = (i * 373) % 3600, y = (i * 211) % 2000;
        item.kind = Kind(i % 10);
        item.points = rectPoints(QRect(x, y, 120 + i % 7 * 20, 80 + i % 5 * 15));
        if (item.kind == Kind::Pen || item.kind == Kind::Marker)
            item.points = {QPointF(x + 0.5, y + 0.5), QPointF(x + 60.5, y + 40.5), QPointF(x + 150.5, y + 10.5)};
        if (item.kind == Kind::Text || item.kind == Kind::Number) {
            item.points = {QPointF(x, y)};
            item.text = QStringLiteral("标注 %1").arg(i);
        }
        item.style.redact = mode;
        item.seed = std::uint64_t(i) * 977;
        items.append(item);
    }
    UndoStack stack;
    stack.run(std::make_unique<AddItems>(items), d, 0);
    return d;
}

void report(benchmark::State& state, QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.isEmpty())
        return;
    state.counters["tile_p50_us"] = samples[samples.size() / 2];
    state.counters["tile_p95_us"] = samples[std::min<qsizetype>(samples.size() - 1, samples.size() * 95 / 100)];
}

// Composes every 256-pixel tile of the canvas once (cut at its edges, as the
// canvas cuts them), timing each.
void composeAllTiles(Compositor& compositor, const Document& d, const QImage& base, QList<double>& samples)
{
    QImage tile;
    QElapsedTimer timer;
    for (int y = 0; y < canvas.height(); y += 256) {
        for (int x = 0; x < canvas.width(); x += 256) {
            timer.start();
            compositor.compose(d, base, base.rect(), QRect(x, y, 256, 256).intersected(base.rect()), &tile);
            samples.append(timer.nsecsElapsed() / 1000.0);
        }
    }
}

void composeTiles(benchmark::State& state)
{
    const QImage base = picture();
    const Document d = document(RedactMode(state.range(0)));
    Compositor compositor;
    QList<double> samples;
    for (auto _ : state)
        composeAllTiles(compositor, d, base, samples);
    report(state, samples);
}

void flatten(benchmark::State& state)
{
    const QImage base = picture();
    const Document d = document(RedactMode(state.range(0)));
    for (auto _ : state) {
        Compositor compositor;
        benchmark::DoNotOptimize(compositor.render(d, base, base.rect()));
    }
}

void penStroke(benchmark::State& state)
{
    const QImage base = picture();
    Document d;
    d.canvas = canvas;
    Item pen;
    pen.id = 1;
    pen.kind = Kind::Pen;
    for (int i = 0; i < 5000; ++i)
        pen.points.append(QPointF(200 + i * 0.7 + 0.5, 1000 + 600 * std::sin(i / 80.0) + 0.5));
    d.items = {pen};
    d.nextId = 2;
    Compositor compositor;
    QList<double> samples;
    for (auto _ : state) {
        compositor.clear();
        composeAllTiles(compositor, d, base, samples);
    }
    report(state, samples);
}

// Every tile of the screen redrawn, as after a change over the whole view:
// the first redraw builds both patches, every later one reuses them.
void blurRedraw(benchmark::State& state)
{
    const QImage base = picture();
    Document d;
    d.canvas = canvas;
    for (std::uint32_t id : {1u, 2u}) {
        Item item;
        item.id = id;
        item.kind = Kind::Redact;
        item.style.redact = RedactMode::Blur;
        item.points = rectPoints(QRect(id == 1 ? 0 : 1920, 0, 1920, 2160));
        item.seed = id * 977;
        d.items.append(item);
    }
    d.nextId = 3;
    Compositor compositor;
    QList<double> samples;
    QElapsedTimer first;
    first.start();
    composeAllTiles(compositor, d, base, samples);
    state.counters["first_redraw_ms"] = first.nsecsElapsed() / 1e6;
    samples.clear();
    for (auto _ : state)
        composeAllTiles(compositor, d, base, samples);
    state.counters["patch_builds"] = double(compositor.patchBuilds());
    state.counters["cache_MiB"] = compositor.cacheBytes() / 1048576.0;
    report(state, samples);
}

// Ten dotted ellipses (0), lines (1) or arrows (2) a million pixels across
// over a 1920x1080 picture: only what shows is stroked, so the whole picture
// composes in well under a second.
void hugeDottedShapes(benchmark::State& state)
{
    const Kind kind = std::array{Kind::Ellipse, Kind::Line, Kind::Arrow}[std::size_t(state.range(0))];
    QImage base(1920, 1080, QImage::Format_RGB32);
    base.fill(Qt::white);
    Document d;
    d.canvas = base.size();
    for (int i = 0; i < 10; ++i) {
        Item item;
        item.id = std::uint32_t(i + 1);
        item.seq = item.id;
        item.kind = kind;
        const double reach = 1000000 - i * 10000;
        const double y = 40 + i * 100;
        if (kind == Kind::Ellipse) {
            item.points = {QPointF(-reach, -reach), QPointF(reach + 1920, y)};
        } else {
            // A zigzag of a hundred legs, each dotted to its end.
            item.style.lineMode = LineMode::Polyline;
            for (int leg = 0; leg <= 100; ++leg)
                item.points.append(QPointF(-reach + leg * reach / 50, y + leg % 2 * 50));
        }
        item.style.width = 1;
        item.style.fill = Fill::None;
        item.style.lineStyle = LineStyle::Dotted;
        d.items.append(item);
    }
    for (auto _ : state) {
        Compositor compositor;
        benchmark::DoNotOptimize(compositor.render(d, base, base.rect()));
    }
}

} // namespace

BENCHMARK(hugeDottedShapes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(blurRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(composeTiles)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(flatten)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(penStroke)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qx::platform::installFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
