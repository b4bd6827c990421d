// Packages whose items lie over their 1280x800 picture and cost far more to
// draw than its pixels (a pen of 200,000 points, a marker line of the most
// points, 100,000 redactions or badges, the longest texts), and a 1 MB
// package whose picture would inflate to a gigabyte. Each is opened from its
// bytes as the editor opens it and drawn in 256-pixel tiles: first the tiles
// of a view showing the picture's middle at 2x, then the rest, in frames of
// the canvas's budget. Counters: the package's size; the time to open it,
// to the first frame that shows part of the document, to the view drawn
// whole and to the whole picture, each from the start; the frames drawn;
// the peak memory above what was held before it was opened.
#include "capture/annotation/annotation_canvas.h"
#include "capture/annotation/annotation_model.h"
#include "capture/annotation/annotation_package.h"
#include "capture/annotation/compositor.h"

#include "qx/platform/fonts.h"
#include "tests/capture/annotation/dense_packages.h"
#include "tests/capture/annotation/inflating_package.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <string>

using namespace qx::capture::annot;
using qx::capture::AnnotationCanvas;
namespace test = qx::capture::test;

namespace {

// The part of the picture the editor's view shows.
const QRect view(320, 200, 640, 400);

// A size from /proc/self/status ("VmHWM:" the peak, "VmRSS:" now), in bytes.
double statusBytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(field.size())) * 1024;
    return 0;
}

QByteArray packageOf(const test::DenseCase& dense)
{
    Document d;
    d.canvas = test::densePicture;
    d.crop = QRect(QPoint(0, 0), test::densePicture);
    d.items = dense.items();
    for (qsizetype i = 0; i < d.items.size(); ++i)
        d.items[i].id = d.items[i].seq = std::uint32_t(i + 1);
    d.nextId = d.nextSeq = std::uint32_t(d.items.size() + 1);
    return pack(d, test::gradientPicture(test::densePicture), QByteArray());
}

QByteArray inflatingPackage()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("package.qxedit"));
    if (!test::writeInflatingPackage(path.toStdString(), test::gradientPicture(test::densePicture)))
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Tile {
    QRect rect;
    QImage image;
    ComposeProgress progress;
    bool shown = false;
    bool done = false;
};

// When each step was reached, in milliseconds from the start.
struct Steps {
    double opened = 0;
    double firstFrame = 0; // the first frame that shows a tile of the document
    double view = 0; // every tile of the view drawn whole
    double complete = 0;
    int frames = 0;
};

// Draws the picture as the editor's canvas does: frames of its budget, the
// tiles of the view first, a tile going on from where the last frame left
// it; a tile shows once its redactions are drawn.
void drawInFrames(
    const Document& d, const QImage& base, Compositor& compositor, const QElapsedTimer& timer, Steps& steps)
{
    std::vector<Tile> tiles;
    for (int y = 0; y < base.height(); y += AnnotationCanvas::tileSize)
        for (int x = 0; x < base.width(); x += AnnotationCanvas::tileSize)
            tiles.emplace_back().rect
                = QRect(x, y, AnnotationCanvas::tileSize, AnnotationCanvas::tileSize).intersected(base.rect());
    const auto inView = [](const Tile& t) { return t.rect.intersects(view); };
    std::stable_partition(tiles.begin(), tiles.end(), inView);
    const auto now = [&] { return timer.nsecsElapsed() / 1e6; };
    steps.firstFrame = steps.view = 0;
    steps.frames = 0;
    for (auto next = tiles.begin(); next != tiles.end(); ++steps.frames) {
        QDeadlineTimer deadline(AnnotationCanvas::drawBudgetNs / 1000000, Qt::PreciseTimer);
        while (next != tiles.end() && !deadline.hasExpired()) {
            Tile& tile = *next;
            tile.done = compositor.composeWithin(d, base, d.crop, tile.rect, &tile.image, {}, tile.progress, deadline);
            tile.shown = tile.shown || tile.done || tile.progress.spotlights;
            if (tile.done)
                ++next;
        }
        if (steps.firstFrame == 0 && std::any_of(tiles.cbegin(), tiles.cend(), [](const Tile& t) { return t.shown; }))
            steps.firstFrame = now();
        if (steps.view == 0 && (next == tiles.end() || !inView(*next)))
            steps.view = now();
    }
    steps.complete = now();
}

void openAndDraw(benchmark::State& state, const QByteArray& bytes)
{
    Steps steps;
    double peak = 0;
    bool opened = false;
    for (auto _ : state) {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const double held = statusBytes("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        std::optional<Package> package = unpack(bytes);
        opened = bool(package);
        if (!package) {
            // The editor opens the plain picture in its place.
            package.emplace();
            package->picture = test::gradientPicture(test::densePicture);
            package->document.canvas = test::densePicture;
            package->document.crop = package->picture.rect();
        }
        steps.opened = timer.nsecsElapsed() / 1e6;
        Compositor compositor(Compositor::budgetFor(package->picture.size()));
        compositor.focus = view;
        drawInFrames(package->document, package->picture, compositor, timer, steps);
        peak = statusBytes("VmHWM:") - held;
    }
    state.counters["package_KiB"] = bytes.size() / 1024.0;
    state.counters["opened"] = opened;
    state.counters["open_ms"] = steps.opened;
    state.counters["first_frame_ms"] = steps.firstFrame;
    state.counters["view_ms"] = steps.view;
    state.counters["complete_ms"] = steps.complete;
    state.counters["frames"] = steps.frames;
    state.counters["peak_MiB"] = peak / 1048576;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qx::platform::installFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    for (const test::DenseCase& dense : test::denseCases()) {
        benchmark::RegisterBenchmark(
            dense.name, [bytes = packageOf(dense)](benchmark::State& state) { openAndDraw(state, bytes); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("1 MB package whose picture inflates to a gigabyte",
        [bytes = inflatingPackage()](benchmark::State& state) { openAndDraw(state, bytes); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
