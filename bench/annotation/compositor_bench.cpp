// Composing a 3840x2160 document with 100 items in each redaction mode, tile by
// tile and flattened, a 5,000-point pen stroke, a redraw of a 4K screen under
// two blur redactions that cover half of it each (whole, and the part in view
// first), and items of every kind far larger than their picture; per-tile
// p50/p95 counters.
#include "capture/annotation/compositor.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/undo_commands.h"

#include "qx/platform/fonts.h"
#include "tests/capture/annotation/huge_items.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace qx::capture::annot;
using qx::capture::test::manyLines;
using qx::capture::test::zigzag;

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

// Two blur redactions that cover half of the canvas each.
Document twoBlurs()
{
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
    return d;
}

// Every tile of the screen redrawn, as after a change over the whole view:
// the first redraw builds both patches, every later one reuses them.
void blurRedraw(benchmark::State& state)
{
    const QImage base = picture();
    const Document d = twoBlurs();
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

// The same two blurs shown by an editor at 1:1 on a 1920x1080 display, the
// picture's middle in view: the first frame composes the shown tiles, their
// patches built for them alone; the rest of the picture follows.
void blurFirstFrame(benchmark::State& state)
{
    const QImage base = picture();
    const Document d = twoBlurs();
    const QRect view(960, 540, 1920, 1080);
    const QRect shown(768, 512, 2304, 1280); // the 256-pixel tiles the view touches
    QList<double> first, rest;
    for (auto _ : state) {
        Compositor compositor;
        compositor.focus = shown;
        QImage tile;
        QElapsedTimer timer;
        timer.start();
        for (int y = shown.top(); y < shown.bottom(); y += 256)
            for (int x = shown.left(); x < shown.right(); x += 256)
                compositor.compose(d, base, base.rect(), QRect(x, y, 256, 256), &tile);
        first.append(timer.nsecsElapsed() / 1e6);
        timer.start();
        for (int y = 0; y < canvas.height(); y += 256) {
            for (int x = 0; x < canvas.width(); x += 256) {
                const QRect r = QRect(x, y, 256, 256).intersected(base.rect());
                if (!shown.contains(r))
                    compositor.compose(d, base, base.rect(), r, &tile);
            }
        }
        rest.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(first.begin(), first.end());
    std::sort(rest.begin(), rest.end());
    state.counters["first_frame_ms"] = first[first.size() / 2];
    state.counters["rest_ms"] = rest[rest.size() / 2];
    state.counters["view_px"] = double(view.width()) * view.height();
}

// Items far larger than their 1920x1080 picture: only what shows is drawn,
// so the whole picture composes in well under a second. Ten dotted
// ellipses, lines or arrows a million pixels across; ten brush redactions
// 30,000 pixels long and thousands wide; one pen of 200,000 points; a marker
// line of 200,000 points; a hollow arrow 16 million pixels long with a
// slight slope; a text of the most one item may hold; a badge with such a
// note; a freehand spotlight of 200,000 points; a blurred box redaction 16
// million pixels across.
Item hugeItem(Kind kind, int i)
{
    Item item;
    item.id = std::uint32_t(i + 1);
    item.seq = item.id;
    item.kind = kind;
    item.style.color = qRgb(220, 30, 30);
    item.seed = std::uint64_t(i + 1) * 977;
    return item;
}

QList<Item> hugeItems(int which)
{
    QList<Item> items;
    const auto dotted = [&](Kind kind) {
        for (int i = 0; i < 10; ++i) {
            Item item = hugeItem(kind, i);
            const double reach = 1000000 - i * 10000;
            const double y = 40 + i * 100;
            if (kind == Kind::Ellipse) {
                item.points = {QPointF(-reach, -reach), QPointF(reach + 1920, y)};
            } else {
                // A zigzag of a hundred legs, each dotted to its end.
                item.style.lineMode = LineMode::Polyline;
                item.points = zigzag(101, -reach, reach, y, 50);
            }
            item.style.width = 1;
            item.style.fill = Fill::None;
            item.style.lineStyle = LineStyle::Dotted;
            items.append(item);
        }
    };
    switch (which) {
    case 0:
        dotted(Kind::Ellipse);
        break;
    case 1:
        dotted(Kind::Line);
        break;
    case 2:
        dotted(Kind::Arrow);
        break;
    case 3:
        for (int i = 0; i < 10; ++i) {
            Item brush = hugeItem(Kind::Redact, i);
            brush.style.shape = RedactShape::Brush;
            brush.style.redact = RedactMode(i % 4);
            brush.style.width = 1000 + i * 1000;
            brush.points = zigzag(12, -14000, 16000, 100 + i * 90, 300);
            items.append(brush);
        }
        break;
    case 4: {
        Item pen = hugeItem(Kind::Pen, 0);
        pen.points = zigzag(200000, -400000, 400000, 500, 400);
        items.append(pen);
        break;
    }
    case 5: {
        Item marker = hugeItem(Kind::Marker, 0);
        marker.style.markerMode = MarkerMode::Line;
        marker.style.width = 40;
        marker.points = zigzag(200000, -400000, 400000, 500, 400);
        items.append(marker);
        break;
    }
    case 6: {
        Item arrow = hugeItem(Kind::Arrow, 0);
        arrow.style.hollowArrow = true;
        arrow.style.width = 60;
        arrow.points = {QPointF(-8000000, 300), QPointF(8000000, 900)};
        items.append(arrow);
        break;
    }
    case 7: {
        Item text = hugeItem(Kind::Text, 0);
        text.points = {QPointF(20, -20000)};
        text.text = manyLines(maxItemText);
        text.style.textStroke = 3;
        items.append(text);
        break;
    }
    case 8: {
        Item badge = hugeItem(Kind::Number, 0);
        badge.points = {QPointF(60, 60), QPointF(900, 700)};
        badge.text = manyLines(maxItemText);
        items.append(badge);
        break;
    }
    case 9: {
        Item spot = hugeItem(Kind::Spotlight, 0);
        spot.style.spotlightShape = SpotlightShape::Freehand;
        for (int k = 0; k < 200000; ++k) {
            const double a = k * 2 * M_PI / 200000;
            spot.points.append(QPointF(960 + 5000000 * std::cos(a), 540 + 600 * std::sin(a)));
        }
        items.append(spot);
        break;
    }
    default: {
        Item box = hugeItem(Kind::Redact, 0);
        box.style.redact = RedactMode::Blur;
        box.points = {QPointF(-16000000, -16000000), QPointF(16000000, 540)};
        items.append(box);
        break;
    }
    }
    return items;
}

void hugeDottedShapes(benchmark::State& state)
{
    static const char* const names[] = {"dotted ellipses", "dotted lines", "dotted arrows", "brush redactions", "pen",
        "marker line", "hollow arrow", "text", "badge note", "freehand spotlight", "box redaction"};
    state.SetLabel(names[state.range(0)]);
    QImage base(1920, 1080, QImage::Format_RGB32);
    base.fill(Qt::white);
    Document d;
    d.canvas = base.size();
    d.crop = base.rect();
    d.items = hugeItems(int(state.range(0)));
    d.nextId = d.nextSeq = std::uint32_t(d.items.size() + 1);
    for (auto _ : state) {
        Compositor compositor;
        benchmark::DoNotOptimize(compositor.render(d, base, base.rect()));
    }
}

} // namespace

BENCHMARK(hugeDottedShapes)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(blurRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(blurFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);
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
