#pragma once

#include "capture/formula/formula_renderer.h"

#include <QColor>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace qx::capture::formula {

// Typesets formulas on a thread of its own, one at a time. A formula given
// while another waits replaces it: the newer input supersedes the older. The
// thread keeps its last layout, so the same formula asked again (for another
// size of picture) is not typeset twice. What a job makes of the layout goes
// back to its owner as the job itself sees fit (a queued call).
class FormulaTypesetter {
public:
    // Runs on the typesetting thread with the formula's layout.
    using Job = std::function<void(const Rendered& rendered)>;

    FormulaTypesetter();
    FormulaTypesetter(const FormulaTypesetter&) = delete;
    FormulaTypesetter& operator=(const FormulaTypesetter&) = delete;
    // Drops a waiting job and waits for the running one.
    ~FormulaTypesetter();

    void typeset(const QString& latex, double pixelSize, const QColor& colour, Job job);

private:
    struct Request {
        QString latex;
        double pixelSize = 0;
        QColor colour;
        Job job;
    };

    void work(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<Request> next_;
    std::jthread thread_;
};

} // namespace qx::capture::formula
