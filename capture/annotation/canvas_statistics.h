#pragma once

// One burst of the annotation canvas's drawing statistics: polish and sync
// durations, tiles drawn and textures made, summed up in one log line.

#include <QList>
#include <QString>

#include <cstdint>

namespace qx::capture {

struct CanvasStatistics {
    static constexpr int minimumPolishes = 8;

    bool active = false;
    QList<std::int64_t> polishNs;
    QList<int> tilesDrawn;
    QList<std::int64_t> syncNs;
    int texturesMade = 0;
    std::uint64_t patchBuildsAtStart = 0;

    void begin(std::uint64_t patchBuilds);
    // Ends the burst: the report, or an empty text when fewer than the
    // minimum of polishes were sampled.
    QString finish(std::uint64_t patchBuilds);
};

// The sample at index floor((n - 1) q) of the sorted samples; 0 for none.
std::int64_t percentile(QList<std::int64_t> samples, double q);

} // namespace qx::capture
