/*
 * Turns the samples of one drawing burst into a single line of report. begin drops what was
 * gathered before and notes the patch count, so that finish can report the difference; finish also
 * leaves the object inactive and empty, whether or not it has a report to give.
 */
#include "capture/annotation/canvas_statistics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qx::capture {

namespace {

QString milliseconds(std::int64_t ns)
{
    return QString::number(double(ns) / 1e6, 'f', 2);
}

} // namespace

void CanvasStatistics::begin(std::uint64_t patchBuilds)
{
    *this = CanvasStatistics{};
    active = true;
    patchBuildsAtStart = patchBuilds;
}

QString CanvasStatistics::finish(std::uint64_t patchBuilds)
{
    const CanvasStatistics s = std::exchange(*this, CanvasStatistics{});
    if (s.polishNs.size() < minimumPolishes)
        return {};
    const int drawn = std::accumulate(s.tilesDrawn.cbegin(), s.tilesDrawn.cend(), 0);
    const int most = s.tilesDrawn.isEmpty() ? 0 : *std::max_element(s.tilesDrawn.cbegin(), s.tilesDrawn.cend());
    return QStringLiteral("Annotation canvas: %1 polishes, %2 tiles drawn (most %3 at once), drawing p50 %4 ms, p95 %5 "
                          "ms, max %6 ms; %7 syncs, %8 textures made, sync p50 %9 ms, p95 %10 ms; %11 mosaic patches "
                          "made")
        .arg(s.polishNs.size())
        .arg(drawn)
        .arg(most)
        .arg(milliseconds(percentile(s.polishNs, 0.5)), milliseconds(percentile(s.polishNs, 0.95)),
            milliseconds(percentile(s.polishNs, 1.0)))
        .arg(s.syncNs.size())
        .arg(s.texturesMade)
        .arg(milliseconds(percentile(s.syncNs, 0.5)), milliseconds(percentile(s.syncNs, 0.95)))
        .arg(patchBuilds - s.patchBuildsAtStart);
}

// Sorts its own copy, so the caller's samples keep their order. q must lie in 0 to 1. The floor
// picks a real sample and leans low: of 8 samples, p95 is index floor(7 * 0.95) = 6, the second
// largest.
std::int64_t percentile(QList<std::int64_t> samples, double q)
{
    if (samples.isEmpty())
        return 0;
    std::sort(samples.begin(), samples.end());
    return samples[qsizetype(std::floor(double(samples.size() - 1) * q))];
}

} // namespace qx::capture
