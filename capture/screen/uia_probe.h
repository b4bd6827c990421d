#pragma once

// Finer hover rectangles from the accessibility tree: the chain of nested
// controls of one window that contain a point, walked on a thread of its own
// within a time and element budget.

#include "qx/platform/automation.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace qx::capture {

class UiaProbe {
public:
    struct Answer {
        std::uint64_t window = 0;
        QPoint point;
        QList<QRect> rects; // outermost to innermost
        std::int64_t elapsedMs = 0;
        bool ok = false; // the window's element could be read and walked
    };
    struct Shared;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using ProviderMaker = std::function<std::unique_ptr<platform::automation::Provider>()>;

    static constexpr int budgetMs = 150;
    static constexpr int elementBudget = 400;
    static constexpr int maxDepth = 32;

    // Starts the probe thread; `answer` runs on `target`'s thread for each
    // answer while the probe lives. `provider` is made on the probe thread
    // (the desktop's by default). Null when the thread cannot be started.
    static std::unique_ptr<UiaProbe> start(
        QObject* target, std::function<void(const Answer&)> answer, ProviderMaker provider = {}, Clock clock = {});
    // Cancels: an answer still on its way finds no callback.
    ~UiaProbe();
    UiaProbe(const UiaProbe&) = delete;
    UiaProbe& operator=(const UiaProbe&) = delete;

    // Replaces the request not taken yet: only the newest counts.
    void ask(std::uint64_t window, QPoint point);

    // The nested controls of `root` that contain the point, down to the
    // smallest one found before the deadline or the budget ran out.
    static QList<QRect> collect(platform::automation::Element& root, QPoint point,
        std::chrono::steady_clock::time_point deadline, const Clock& clock);

private:
    explicit UiaProbe(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
};

} // namespace qx::capture
