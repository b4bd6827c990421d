#pragma once

// Pictures of every monitor for a capture, and continuous frame streams of
// one region, taken on one worker thread of the grabber's own. Callers queue
// jobs and wait for their results, never longer than a fixed bound.

#include "capture/screen/hdr_pixels.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qx::capture {

// HDR state of a monitor. X11 reports no HDR outputs, so every monitor is SDR
// with 80 nits unless QUILLET_TEST_HDR_CAPTURE makes it count as HDR.
HdrStatus sdrWhiteLevel(const QString& monitorName);

// The region of the desktop as an RGB32 picture from the X server; null when
// the region is empty or the server gave nothing.
QImage grabRegion(const QRect& region);

class Grabber {
public:
    struct Shot {
        int monitor = -1; // position in the monitor list
        QRect rect; // desktop pixels
        QImage image; // RGB32 of rect's size; null only when the grab failed
        bool byWgc = false; // never here: the X server is the only source
        bool hdr = false; // an HDR monitor; image is the tone-mapped frame
        std::shared_ptr<const HdrPixels> hdrPixels; // with keepHdr on an HDR monitor
    };

    struct StreamFrame {
        QImage image; // RGB32 of the region; null when nothing new came
        std::uint64_t number = 0; // 0 when nothing new came
    };

    class Stream {
    public:
        virtual ~Stream() = default;
        // The newest picture with a number above `after`, waiting at most
        // timeoutMs for it.
        virtual StreamFrame next(std::uint64_t after, int timeoutMs) = 0;
        virtual bool isHdr() const = 0;
    };

    // Longest wait of a caller for the worker by default: for a grab, for a
    // stream to start or to end, and for the worker to end. A first grab of
    // a 4K desktop may take a few hundred milliseconds on a busy machine.
    static constexpr int defaultAnswerTimeoutMs = 5000;
    // Least time between two streamed grabs.
    static constexpr int streamPaceMs = 16;

    // Starts the worker and queues its first monitor listing; throws
    // std::system_error when no thread can be made. Callers wait for the
    // worker at most answerTimeoutMs each time.
    explicit Grabber(int answerTimeoutMs = defaultAnswerTimeoutMs);
    // Ends a running stream and lets the queued jobs run; a worker that has
    // not ended in time is left to end on its own.
    ~Grabber();
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    // One shot per monitor, in the server's monitor order. `log` gets the
    // summary of the grab. Empty when the worker did not answer in time.
    std::vector<Shot> grab(QString* log, bool keepHdr);
    // Lists the monitors again (after a monitor change); returns at once.
    void refresh();
    // A stream of the monitor holding the whole region, grabbing no more often
    // than every paceMs. Null when QUILLET_TEST_BITBLT_FRAMES is set, when no
    // monitor holds the region, or when the worker did not answer in time.
    std::unique_ptr<Stream> stream(const QRect& region, int paceMs = streamPaceMs);

    class Worker;

private:
    std::shared_ptr<Worker> worker_;
    int answerTimeoutMs_;
};

} // namespace qx::capture
