// The live stroke overlay while a pen moves: one update for each new point of
// a stroke of 5,000 points, which rebuilds only the chunks behind the stable
// prefix, against tessellating the whole stroke at once.
#include "capture/annotation/live_stroke_overlay.h"
#include "capture/annotation/stroke_mesh.h"

#include <QtQuick/QSGTransformNode>
#include <benchmark/benchmark.h>

#include <cmath>

using namespace qx::capture;

namespace {

constexpr int strokePoints = 5000;

QList<QPointF> wavyStroke(int n)
{
    QList<QPointF> points;
    points.reserve(n);
    for (int i = 0; i < n; ++i)
        points.append(QPointF(20 + i * 0.7, 500 + 200 * std::sin(i / 40.0)));
    return points;
}

void overlayPerMove(benchmark::State& state)
{
    const QList<QPointF> all = wavyStroke(strokePoints);
    for (auto _ : state) {
        QSGTransformNode root;
        LiveStrokeOverlay overlay;
        QList<QPointF> points;
        int built = 0;
        for (const QPointF& p : all) {
            points.append(p);
            built += overlay.update(&root, LiveStroke{1, points, 6, 0xFFE53935, 1.0, 1.0});
        }
        benchmark::DoNotOptimize(built);
        state.counters["chunks built per move"] = double(built) / strokePoints;
    }
    state.SetItemsProcessed(state.iterations() * strokePoints);
}

void wholeStroke(benchmark::State& state)
{
    const QList<QPointF> all = wavyStroke(strokePoints);
    for (auto _ : state) {
        stroke::Mesh mesh;
        for (int i = 0; i < stroke::chunkCount(all.size()); ++i)
            stroke::chunkGeometry(mesh, all, i, 6, stroke::feather, 0xFFE53935, 1.0, 1.0);
        benchmark::DoNotOptimize(mesh.vertices.size());
    }
}

} // namespace

BENCHMARK(overlayPerMove)->Unit(benchmark::kMillisecond);
BENCHMARK(wholeStroke)->Unit(benchmark::kMillisecond);
