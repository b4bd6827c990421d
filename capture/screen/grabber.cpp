/*
 * Copies the screen on one worker thread that runs queued jobs in the order posted: monitor
 * listings, whole-desktop grabs and region streams. A caller posts a job and waits on a future for
 * a bounded time; if it gives up, shared ownership keeps the job's result storage alive. A stream
 * occupies the worker until it ends. Its reader and the worker meet in a StreamState, where a
 * request sets a flag and the worker answers with a numbered picture.
 */
#include "capture/screen/grabber.h"

#include "qx/platform/grab.h"
#include "qx/platform/screen.h"

#include <QDebug>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace qx::capture {

namespace {

using Clock = std::chrono::steady_clock;

platform::grab::Rect toGrabRect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// Puts the low 16 bits of the code under 0x8007 and pads to eight hex digits, so code 5 prints as
// 80070005.
QString hresultText(platform::ErrorCode code)
{
    return QStringLiteral("%1").arg(0x80070000u | (code & 0xFFFF), 8, 16, QLatin1Char('0'));
}

// Passes no size or stride, so the image must be 32 bits a pixel and exactly as large as the
// region the grabber was opened for.
bool grabInto(platform::grab::RegionGrabber& grabber, QImage& image)
{
    return grabber.grab(image.bits());
}

// What an HDR screen shows of an SDR picture: each colour at SDR white, as
// linear scRGB half floats (1.0 is 80 nits).
HdrPixels widenToHdr(const QImage& picture, double sdrWhite)
{
    HdrPixels block;
    block.width = picture.width();
    block.height = picture.height();
    block.sdrWhite = sdrWhite;
    // Four halves a pixel; the cast comes first so that the product is not computed in int.
    block.pixels.resize(std::size_t(block.width) * block.height * 4);
    // Scales SDR white to its scRGB value: 80 nits gives 1.0 and 200 nits gives 2.5. Levels under
    // 1 nit count as 1.
    const float k = float(std::max(1.0, sdrWhite) / 80.0);
    std::uint16_t* out = block.pixels.data();
    for (int y = 0; y < block.height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < block.width; ++x, out += 4) {
            out[0] = floatToHalf(srgbToLinear(std::uint8_t(qRed(row[x]))) * k);
            out[1] = floatToHalf(srgbToLinear(std::uint8_t(qGreen(row[x]))) * k);
            out[2] = floatToHalf(srgbToLinear(std::uint8_t(qBlue(row[x]))) * k);
            // The half float 1.0, an opaque alpha.
            out[3] = 0x3C00;
        }
    }
    return block;
}

// The picture an HDR monitor gives: its FP16 frame tone-mapped to 8 bits.
QImage hdrFrame(const QImage& picture, double sdrWhite, HdrPixels* keep)
{
    HdrPixels block = widenToHdr(picture, sdrWhite);
    QImage mapped = toneMapHdr(block.pixels.data(), block.width, block.height, block.width * 8, sdrWhite);
    // Moved out only now, because the tone mapper reads the block; after this line it is empty.
    if (keep)
        *keep = std::move(block);
    return mapped;
}

} // namespace

HdrStatus sdrWhiteLevel(const QString&)
{
    return {};
}

QImage grabRegion(const QRect& region)
{
    if (region.isEmpty())
        return {};
    platform::ErrorCode error = platform::error::success;
    auto grabber = platform::grab::RegionGrabber::open(toGrabRect(region), false, &error);
    if (!grabber)
        return {};
    QImage image(region.size(), QImage::Format_RGB32);
    if (image.isNull() || !grabInto(*grabber, image))
        return {};
    return image;
}

// Shared by a stream, the worker's job for it, and the worker's destruction.
struct StreamState {
    QRect region;
    int paceMs = Grabber::streamPaceMs;
    bool hdr = false; // set before `started`
    double sdrWhite = 80;
    // The worker fulfils both promises on each way out of streamJob. Waiting on the first also
    // makes the worker's earlier write to `hdr` visible to the caller without the mutex.
    std::promise<bool> started;
    std::promise<void> finished;

    std::mutex mutex; // guards everything below
    std::condition_variable changed;
    // Set by the stream's owner, while workerStopping is set by the worker's stop(); either one
    // ends the frame loop.
    bool stopRequested = false;
    bool workerStopping = false;
    bool wanted = false;
    std::uint64_t after = 0;
    // Counts finished reads, failed ones included. The first is 1, which leaves 0 free to mean
    // that nothing came.
    std::uint64_t arrived = 0;
    std::uint64_t delivered = 0;
    QImage image;
    bool closed = false;
};

// Runs every job of a grabber, one at a time, on a thread of its own. The
// thread holds a share of the worker, so a grabber that stops waiting for a
// worker stuck in the X server can leave it to end on its own.
class Grabber::Worker {
public:
    // Starts the thread; throws std::system_error when it cannot.
    static std::shared_ptr<Worker> start()
    {
        auto worker = std::make_shared<Worker>();
        // Taken before the thread exists, so stop() has a valid future to wait on however soon the
        // thread ends.
        worker->ended_ = worker->endedPromise_.get_future();
        std::thread([worker] {
            worker->run();
            worker->endedPromise_.set_value();
        }).detach();
        return worker;
    }

    // Stops after the queued jobs and ends a running stream; true when the
    // thread ended within `waitMs`.
    bool stop(int waitMs)
    {
        std::shared_ptr<StreamState> stream;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            // Null when no stream has run or nobody holds the last one's state any more.
            stream = running_.lock();
        }
        wake_.notify_all();
        // A streaming worker sleeps on the stream's condition variable, not on wake_, so it needs
        // a notice of its own to leave the loop and get back to the queue.
        if (stream) {
            std::lock_guard lock(stream->mutex);
            stream->workerStopping = true;
            stream->changed.notify_all();
        }
        return ended_.wait_for(std::chrono::milliseconds(waitMs)) == std::future_status::ready;
    }

    void post(std::function<void()> job)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
        }
        wake_.notify_all();
    }

    void prepare();
    std::vector<Shot> grabAll(QString* log, bool keepHdr);
    void streamJob(const std::shared_ptr<StreamState>& state);

private:
    struct Monitor {
        QString name;
        QRect rect;
        bool hdr = false;
        double sdrWhite = 80;
        std::unique_ptr<platform::grab::RegionGrabber> grabber; // opened at its first grab
    };

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // Tested before stop_, so jobs still queued at a stop run first and their callers get
            // answers.
            if (queue_.empty())
                break; // stop requested and every queued job has run
            std::function<void()> job = std::move(queue_.front());
            queue_.pop_front();
            // The job runs unlocked: post() and stop() must not block behind it, and streamJob
            // takes this same non-recursive mutex itself.
            lock.unlock();
            job();
            lock.lock();
        }
        // Closes the grabbers on the thread that opened them, before the end is reported to
        // stop().
        monitors_.clear();
    }

    // The server's monitors now: names and rectangles.
    static std::vector<Monitor> listed()
    {
        std::vector<Monitor> list;
        for (const platform::screen::Monitor& m : platform::screen::monitors()) {
            Monitor monitor;
            monitor.name = QString::fromStdString(m.name);
            monitor.rect = QRect(m.rect.x, m.rect.y, m.rect.width, m.rect.height);
            list.push_back(std::move(monitor));
        }
        return list;
    }

    void checkMonitors()
    {
        const std::vector<Monitor> now = listed();
        // Compared position by position, so a mere change of order counts as a change too. With
        // unequal sizes the loop is not entered, which keeps the index within both lists.
        bool same = now.size() == monitors_.size();
        for (std::size_t i = 0; same && i < now.size(); ++i)
            same = now[i].name == monitors_[i].name && now[i].rect == monitors_[i].rect;
        if (same)
            return;
        qInfo().noquote() << "Screen capture: the monitors changed with no word of it; listed again";
        prepare();
    }

    QImage readMonitor(Monitor& m, HdrPixels* keep)
    {
        // The open grabber stays with its monitor for later grabs, until a read fails or the list
        // is replaced.
        if (!m.grabber)
            m.grabber = platform::grab::RegionGrabber::open(toGrabRect(m.rect), false, nullptr);
        QImage picture(m.rect.size(), QImage::Format_RGB32);
        if (!m.grabber || picture.isNull() || !grabInto(*m.grabber, picture)) {
            m.grabber.reset(); // opened anew by the next grab
            return {};
        }
        // Captures are seconds apart: the copy's buffer of the monitor's size goes.
        m.grabber->releaseBuffer();
        return m.hdr ? hdrFrame(picture, m.sdrWhite, keep) : picture;
    }

    std::mutex mutex_; // guards queue_, stop_ and running_
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    std::weak_ptr<StreamState> running_;
    std::vector<Monitor> monitors_; // worker thread only
    std::promise<void> endedPromise_;
    std::future<void> ended_;
};

void Grabber::Worker::prepare()
{
    QElapsedTimer timer;
    timer.start();
    // Replacing the list also closes each grabber of the old one, so no Monitor pointer or
    // reference may be kept across this call.
    monitors_ = listed();
    const bool testHdr = std::getenv("QUILLET_TEST_HDR_CAPTURE") != nullptr;
    bool anyHdr = false;
    for (Monitor& m : monitors_) {
        const HdrStatus status = sdrWhiteLevel(m.name);
        m.hdr = status.hdr || testHdr;
        // A monitor that is HDR only through the test variable gets 80 nits, at which SDR white
        // widens to exactly 1.0.
        m.sdrWhite = status.hdr ? status.sdrWhite : 80;
        anyHdr |= m.hdr;
    }
    if (anyHdr)
        qWarning().noquote() << "Screen capture: the X server has no HDR copies; 8-bit copies are used";
    qInfo().noquote() << QStringLiteral("Screen capture: prepared in %1 ms (%2 monitor(s), copies from the X server)")
                             .arg(timer.elapsed())
                             .arg(monitors_.size());
}

std::vector<Grabber::Shot> Grabber::Worker::grabAll(QString* log, bool keepHdr)
{
    // Must come before the loop, which holds references into monitors_ that a new listing would
    // invalidate.
    checkMonitors();
    QElapsedTimer timer;
    timer.start();
    std::vector<Shot> shots;
    shots.reserve(monitors_.size());
    int shared = 0;
    for (std::size_t i = 0; i < monitors_.size(); ++i) {
        Monitor& m = monitors_[i];
        Shot shot;
        shot.monitor = int(i);
        shot.rect = m.rect;
        HdrPixels kept;
        // With a null pointer the HDR block is dropped once it has been tone-mapped, so its memory
        // is kept only on request.
        shot.image = readMonitor(m, keepHdr && m.hdr ? &kept : nullptr);
        // Counted after the read, since the read opens the grabber and drops it again on failure.
        shared += m.grabber && m.grabber->sharedMemory();
        shot.hdr = m.hdr && !shot.image.isNull();
        if (!kept.isEmpty() && !shot.image.isNull())
            shot.hdrPixels = std::make_shared<const HdrPixels>(std::move(kept));
        // A failed monitor still adds a shot, with a null image, so positions keep matching the
        // monitor list.
        shots.push_back(std::move(shot));
    }
    if (log)
        *log = QStringLiteral("%1 monitor(s) copied from the X server, %2 through shared memory, %3 ms in all")
                   .arg(shots.size())
                   .arg(shared)
                   .arg(timer.elapsed());
    return shots;
}

// Holds the worker thread for the whole life of the stream: jobs posted meanwhile wait until it
// returns. It grabs only when next() has asked, so an idle reader costs no copies.
void Grabber::Worker::streamJob(const std::shared_ptr<StreamState>& state)
{
    bool abandoned = false;
    {
        std::lock_guard lock(state->mutex);
        abandoned = state->stopRequested; // the caller gave up before the job began
    }
    if (abandoned) {
        state->started.set_value(false);
        state->finished.set_value();
        return;
    }
    checkMonitors();
    const Monitor* monitor = nullptr;
    // The monitor must hold the whole region. With a monitor spanning x 0 to 1919, a region from
    // 1800 and 300 wide is not inside it, and if no other holds it the stream is refused.
    for (const Monitor& m : monitors_) {
        if (m.rect.contains(state->region))
            monitor = &m;
    }
    std::unique_ptr<platform::grab::RegionGrabber> grabber;
    if (monitor && !state->region.isEmpty()) {
        platform::ErrorCode error = platform::error::success;
        // A grabber of the stream's own, covering just the region; those in monitors_ cover whole
        // monitors.
        grabber = platform::grab::RegionGrabber::open(toGrabRect(state->region), false, &error);
        if (!grabber)
            qWarning().noquote()
                << QStringLiteral("Screen capture: could not stream a region (0x%1)").arg(hresultText(error));
    }
    if (!grabber) {
        state->started.set_value(false);
        state->finished.set_value();
        return;
    }
    // `monitor` points into monitors_, which stays unchanged here because new listings run on this
    // same thread.
    state->hdr = monitor->hdr;
    state->sdrWhite = monitor->sdrWhite;
    {
        // Registered before the caller learns of the start, so once a caller has its stream,
        // stop() can find it.
        std::lock_guard lock(mutex_);
        running_ = state;
    }
    state->started.set_value(true);

    std::unique_lock lock(state->mutex);
    const auto ending = [&] { return state->stopRequested || state->workerStopping; };
    Clock::time_point nextGrab = Clock::now();
    for (;;) {
        state->changed.wait(lock, [&] { return ending() || state->wanted; });
        if (ending())
            break;
        // Too early for another grab: only an ending cuts this wait short, and `wanted` stays set
        // for the next turn. With a pace of 16 ms, a request 5 ms after the last grab began waits
        // the other 11.
        if (Clock::now() < nextGrab) {
            state->changed.wait_until(lock, nextGrab, ending);
            continue;
        }
        // Unlocked for the slow part, so next() and the stream's destructor can take the mutex
        // during a copy.
        lock.unlock();
        // Measured from the start of the grab, so a copy that takes longer than the pace adds no
        // further delay.
        nextGrab = Clock::now() + std::chrono::milliseconds(state->paceMs);
        QImage picture(state->region.size(), QImage::Format_RGB32);
        const bool read = !picture.isNull() && grabInto(*grabber, picture);
        if (!read) {
            qWarning().noquote() << QStringLiteral("Screen capture: could not read a streamed frame (0x%1)")
                                        .arg(hresultText(platform::error::readFault));
            // A null picture is still delivered with a number, so a failed read wakes the waiting
            // reader instead of letting it run into its timeout.
            picture = QImage();
        } else if (state->hdr) {
            picture = hdrFrame(picture, state->sdrWhite, nullptr);
        }
        lock.lock();
        state->image = std::move(picture);
        state->delivered = ++state->arrived;
        state->wanted = false;
        state->changed.notify_all();
    }
    state->image = QImage();
    // Releases a reader still waiting in next(), which would otherwise sleep until its deadline.
    state->closed = true;
    state->changed.notify_all();
    lock.unlock();
    // Closed before `finished` is set, so a stream destructor that saw the end in time knows the
    // region's grabber is gone.
    grabber.reset();
    state->finished.set_value();
}

namespace {

class StreamImpl final : public Grabber::Stream {
public:
    StreamImpl(std::shared_ptr<StreamState> state, std::future<void> finished, int endTimeoutMs)
        : state_(std::move(state))
        , finished_(std::move(finished))
        , endTimeoutMs_(endTimeoutMs)
    {
    }

    ~StreamImpl() override
    {
        {
            // Set under the mutex, so the change cannot slip between the worker's test of its
            // condition and its sleep, which would lose the wake-up.
            std::lock_guard lock(state_->mutex);
            state_->stopRequested = true;
        }
        state_->changed.notify_all();
        if (finished_.wait_for(std::chrono::milliseconds(endTimeoutMs_)) != std::future_status::ready)
            qWarning().noquote() << QStringLiteral(
                "Screen capture: the stream did not end within %1 ms; left to end on its own")
                                        .arg(endTimeoutMs_);
    }

    Grabber::StreamFrame next(std::uint64_t after, int timeoutMs) override
    {
        // A share of its own: the stream may be destroyed while this waits.
        const std::shared_ptr<StreamState> state = state_;
        StreamState& s = *state;
        std::unique_lock lock(s.mutex);
        // A picture newer than the reader's last is returned at once, without asking for another
        // grab.
        if (s.delivered > after)
            return {s.image, s.delivered};
        if (s.closed)
            return {};
        s.wanted = true;
        s.after = after;
        s.changed.notify_all();
        const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
        // On a timeout `wanted` stays set, so the worker still makes the picture and a later call
        // with the same `after` can return it at once.
        s.changed.wait_until(lock, deadline, [&] { return s.closed || s.delivered > after; });
        Grabber::StreamFrame frame;
        if (s.delivered > after)
            frame = {s.image, s.delivered};
        s.changed.notify_all();
        return frame;
    }

    bool isHdr() const override { return state_->hdr; }

private:
    std::shared_ptr<StreamState> state_;
    std::future<void> finished_;
    int endTimeoutMs_;
};

} // namespace

Grabber::Grabber(int answerTimeoutMs)
    : worker_(Worker::start())
    , answerTimeoutMs_(std::max(0, answerTimeoutMs))
{
    // Jobs hold a plain pointer, because a share kept in the worker's own queue would be an
    // ownership cycle. The thread's share keeps the worker alive while jobs run.
    worker_->post([w = worker_.get()] { w->prepare(); });
}

Grabber::~Grabber()
{
    if (!worker_->stop(answerTimeoutMs_))
        qWarning().noquote() << QStringLiteral(
            "Screen capture: the grabber's worker did not end within %1 ms; left to end on its own")
                                    .arg(answerTimeoutMs_);
}

std::vector<Grabber::Shot> Grabber::grab(QString* log, bool keepHdr)
{
    // Shared with the job, so an answer that comes too late lands nowhere;
    // a job whose caller gave up before it began does not grab at all.
    struct Answer {
        std::promise<std::vector<Shot>> shots;
        QString log;
        std::atomic_bool abandoned{false};
    };
    auto answer = std::make_shared<Answer>();
    std::future<std::vector<Shot>> future = answer->shots.get_future();
    worker_->post([w = worker_.get(), answer, wantLog = log != nullptr, keepHdr] {
        if (!answer->abandoned)
            answer->shots.set_value(w->grabAll(wantLog ? &answer->log : nullptr, keepHdr));
    });
    if (future.wait_for(std::chrono::milliseconds(answerTimeoutMs_)) != std::future_status::ready) {
        answer->abandoned = true;
        qWarning().noquote() << QStringLiteral("Screen capture: the grabber did not answer within %1 ms; no pictures")
                                    .arg(answerTimeoutMs_);
        return {};
    }
    std::vector<Shot> shots = future.get();
    if (log)
        *log = answer->log;
    return shots;
}

void Grabber::refresh()
{
    worker_->post([w = worker_.get()] { w->prepare(); });
}

std::unique_ptr<Grabber::Stream> Grabber::stream(const QRect& region, int paceMs)
{
    if (std::getenv("QUILLET_TEST_BITBLT_FRAMES"))
        return nullptr;
    auto state = std::make_shared<StreamState>();
    state->region = region;
    state->paceMs = std::max(0, paceMs);
    std::future<bool> started = state->started.get_future();
    std::future<void> finished = state->finished.get_future();
    worker_->post([w = worker_.get(), state] { w->streamJob(state); });
    if (started.wait_for(std::chrono::milliseconds(answerTimeoutMs_)) != std::future_status::ready) {
        qWarning().noquote()
            << QStringLiteral("Screen capture: the grabber did not start a stream within %1 ms").arg(answerTimeoutMs_);
        // Also covers a job that began just after the wait ran out: it then meets the flag in its
        // frame loop and ends there.
        std::lock_guard lock(state->mutex);
        state->stopRequested = true; // the job ends as soon as it runs
        return nullptr;
    }
    if (!started.get())
        return nullptr;
    return std::make_unique<StreamImpl>(std::move(state), std::move(finished), answerTimeoutMs_);
}

} // namespace qx::capture
