#pragma once

#include "capture/ocr/capture_ocr.h"

#include <QImage>
#include <QRect>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace qx::capture {

namespace ocr {
class JoinableScan;
}

// The recognition worker thread of one CaptureOcr: job slots under one mutex,
// one engine loaded on the first job and given back after the idle time.
class OcrWorker {
public:
    struct FullJob {
        int ticket;
        QImage picture;
        double factor;
    };
    struct QuickJob {
        int ticket;
        QImage picture;
        double factor;
        bool table;
    };
    struct RegionJob {
        int ticket;
        QImage picture;
        QRect rect;
        double scale;
        // Code requests for the same picture that join the scan's worker.
        std::shared_ptr<ocr::JoinableScan> joins = nullptr;
    };
    struct PinJob {
        int id;
        QImage picture;
        double scale;
        CaptureOcr::CancelFlag cancel;
    };

    OcrWorker(CaptureOcr* owner, std::chrono::milliseconds idleTime);
    // Stops the thread; a running job finishes first, queued ones are abandoned.
    ~OcrWorker();

    void queueFull(FullJob job);
    void queueQuick(QuickJob job);
    void queueRegion(RegionJob job);
    void clearRegion();
    void queuePin(PinJob job);

private:
    struct Job;
    void run(std::stop_token stop);
    bool pending() const;

    CaptureOcr* owner_;
    std::chrono::milliseconds idleTime_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<FullJob> full_;
    std::optional<QuickJob> quick_;
    std::optional<RegionJob> region_;
    std::deque<PinJob> pins_;
    std::jthread thread_;
};

} // namespace qx::capture
