#pragma once

#include "capture/formula/formula_model.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>

// One reading job of the formula worker: loads the model on first use (and
// again after a failed load or a release), decodes the picture, logs the
// outcome and turns it into what the controller shows. Used by the worker
// thread alone.
namespace qx::capture::formula {

struct Reading {
    QString latex; // normalised
    bool unsure = false; // cut short or scored below 0.9
    QString error; // the user's text when the reading failed
    bool cancelled = false; // a newer job took over: nothing to show
};

class FormulaReader {
public:
    // `appDir` is the fallback folder of the text recognition files.
    FormulaReader(QString appDir, int threads);

    Reading read(const QImage& picture, const std::atomic_bool& cancel);
    bool isLoaded() const { return model_ != nullptr; }
    // Gives the model back (after 30 s without a job).
    void release() { model_.reset(); }

    // Half the hardware threads, 1 to 4.
    static int defaultThreadCount();

private:
    QString appDir_;
    int threads_;
    std::unique_ptr<Model> model_;
};

} // namespace qx::capture::formula
