#pragma once

// What the controller keeps while the overlay steps through the shots of the
// capture history: the names listed, the shot shown, the live selection to
// return to and the next shot read ahead.

#include "capture/annotation/annotation_records.h"
#include "capture/screen/hover_sources.h"
#include "capture/stores/capture_history.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <future>
#include <optional>

namespace qx::capture {

struct HistoryBrowsing {
    struct LiveState {
        int screen = -1;
        QRect rect;
        std::optional<annot::Document> document;
    };

    QStringList names; // newest first
    int current = -1; // index into names; -1 for the live screens
    QString shownName;
    LiveState live;
    int prefetchIndex = -1;
    std::future<std::optional<HistoryShot>> prefetch;
    HoverSources sources;

    ~HistoryBrowsing() { dropPrefetch(); }

    // A read that is no longer wanted runs to its end on a thread of its own.
    void dropPrefetch()
    {
        if (prefetch.valid())
            std::thread([read = std::move(prefetch)]() mutable { read.wait(); }).detach();
        prefetchIndex = -1;
    }
};

} // namespace qx::capture
