/*
 * Records a region of the screen, or a drawn test picture, with sound and overlays into a
 * temporary MP4 and then gives it its final name. recordRegion() checks the options, creates the
 * temporary file and hands it to a Recording, whose run() opens encoder, sound and screen in that
 * order, starts the clock and enters loop(). Each pass there takes in sound and input events,
 * writes a frame when one is due, and then writes sound. Another thread steers it through the
 * atomics in Control. Both the normal end and a caught failure go through settleFile(), which
 * decides what becomes of the file.
 */
#include "capture/recording/recording_engine.h"

#include "capture/recording/audio_source.h"
#include "capture/recording/cap_track.h"
#include "capture/recording/failure.h"
#include "capture/recording/frame_source.h"
#include "capture/recording/mp4_writer.h"
#include "capture/recording/overlay_compositor.h"
#include "capture/recording/recording_clock.h"

#include "qx/platform/errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace qx::capture::recording {

namespace {

// One tick is 100 ns, so ticks / 10'000 gives milliseconds and ticks * 48'000 / ticksPerSecond
// gives a sample position at 48 kHz.
constexpr std::int64_t ticksPerSecond = 10'000'000;
constexpr std::uint32_t waitTimeoutHr = 0x80070102;
// How late sound may come: a sound server holds up to two seconds of it
// before handing it over.
constexpr std::int64_t soundPatience = 3 * ticksPerSecond;

// Supplies tr() with the context "Recording". The QT_TRANSLATE_NOOP entries in openSound() name
// the same context, and must, or their translations would not be found.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(Recording)
};

// Waits with the monotonic clock's high-resolution sleep.
void waitTicks(std::int64_t ticks)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ticks / ticksPerSecond);
    ts.tv_nsec = static_cast<long>((ticks % ticksPerSecond) * 100);
    // clock_nanosleep returns its error instead of setting errno, and on a signal writes the
    // remaining time back to ts, so each retry sleeps just the rest.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) { }
}

// "录屏失败：%1（0x%2）" for a failure, the step followed by the system's
// reason in the person's language when the failure is a system error.
QString failureMessage(const Failure& failure)
{
    const std::uint32_t hr = failure.hr();
    QString what = failure.step();
    // A system error number without words of its own carries no reason worth telling.
    const platform::ErrorCode code = hr & 0xFFFFu;
    // The upper half 0x8007 marks a wrapped system error with its number in the lower 16 bits:
    // 0x80070005 yields code 5. Other values keep the bare step name.
    if ((hr & 0xFFFF0000u) == 0x80070000u && code != platform::error::genFailure) {
        QString reason = QString::fromStdString(platform::userErrorText(code)).trimmed();
        // The reason lands in the middle of a sentence, before the bracketed code, so closing full
        // stops, Chinese or Latin, are cut off.
        while (reason.endsWith(QChar(0x3002)) || reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        if (!reason.isEmpty())
            what = Text::tr("%1：%2").arg(what, reason);
    }
    return Text::tr("录屏失败：%1（0x%2）").arg(what, hrText(hr));
}

// Everything one recording holds, released in order whatever way it ends.
class Recording {
public:
    // A negative syntheticMs selects the real screen; otherwise it is the length of the test
    // recording, 1500 becoming 15'000'000 ticks. Options, control and progress are kept by
    // reference and must outlive the object.
    Recording(
        const Options& options, Control& control, const ProgressCallback& progress, int syntheticMs, QString temporary)
        : options_(options)
        , control_(control)
        , progress_(progress)
        , synthetic_(syntheticMs >= 0)
        , syntheticTicks_(static_cast<std::int64_t>(std::max(1, syntheticMs)) * 10'000)
        , sound_(options.systemAudio || options.microphone)
        , temporary_(std::move(temporary))
        , writer_(synthetic_)
        , keyDisplay_(options.keys != 0 || options.mouse)
        , track_({options.keys, options.mouse, options.words, options.hotkeys, options.doubleTap})
    {
        result_.percent = -1;
        result_.scale = 1;
    }

    Result run();

private:
    const Options& options_;
    Control& control_;
    const ProgressCallback& progress_;
    const bool synthetic_;
    const std::int64_t syntheticTicks_;
    const bool sound_;
    const QString temporary_;

    Result result_;
    std::vector<EncoderCandidate> candidates_;
    // Index in candidates_ of the encoder in use; the entries after it are what a failing first
    // frame can still fall back to.
    int candidate_ = 0;
    std::unique_ptr<VideoPipeline> pipeline_;
    std::vector<std::unique_ptr<AudioSource>> sources_;
    std::unique_ptr<Source> source_;
    AudioWriter writer_;
    PauseClock clock_;
    QImage still_;
    QImage frameImage_;
    std::int64_t readTotal_ = 0;
    std::int64_t encodeTotal_ = 0; // of the pipelines replaced
    // Tells settleFile() that the file was closed properly and may take its final name.
    bool finalized_ = false;
    // Stays true when loop() is left by an exception, which is how releaseAfterFailure() knows
    // that the timing is still to be collected.
    bool inLoop_ = false;

    // Overlays: click rings, pointer and trail, key caps.
    const bool keyDisplay_;
    std::unique_ptr<OverlayCompositor> compositor_;
    std::unique_ptr<PointerOverlay> pointer_;
    ClickRings rings_;
    keycaps::CapTrack track_;
    int capHeight_ = 0;
    int capRows_ = 1;
    int capPitch_ = 0;
    int capSlideBy_ = 0;
    // Corner or edge for the key caps now shown. It can differ from options_.keysPlace when the
    // pointer is in the way.
    int place_ = 0;
    std::uint64_t drawnRevision_ = 0;
    // Index in track_.caps() of the oldest cap that is drawn; row i of capPicture_ belongs to cap
    // firstDrawn_ + i.
    std::size_t firstDrawn_ = 0;
    keycaps::KeyCapPicture capPicture_;
    std::vector<QPoint> capPoints_;
    std::vector<CapItem> capItems_;
    bool syntheticKeyDue_ = false;
    std::int64_t nextSyntheticClick_ = 0;

    // Names the step about to begin and passes on the whole result so far, so the last report
    // received tells where a recording stood.
    void report(const char* stage)
    {
        result_.stage = QString::fromLatin1(stage);
        if (progress_)
            progress_(result_);
    }

    int switchEncoder(int index, const std::uint8_t* pending, std::int64_t time);
    void openSound();
    const std::uint8_t* waitForFirstFrame();
    void loop();
    void finish();
    void pumpAll()
    {
        for (auto& s : sources_)
            s->pump(clock_);
    }
    void waitForFirstSound();
    std::int64_t soundTarget(std::int64_t t) const;
    void waitForLastSound(std::int64_t end);
    // The target is a sample position counted from the start of the recording, not a number of
    // samples to add.
    void writeSound(std::int64_t target)
    {
        std::vector<AudioTimeline*> timelines;
        for (auto& s : sources_)
            timelines.push_back(&s->timeline());
        writer_.write(target, timelines, [this](const std::int16_t* samples, int frames, std::int64_t time) {
            if (pipeline_ && pipeline_->hasAudio())
                pipeline_->writeAudio(samples, frames, time);
        });
    }
    const std::uint8_t* syntheticFrame(std::int64_t t);
    void openOverlays();
    void resetOverlays();
    void takeEvents(std::int64_t t, bool paused);
    const std::uint8_t* drawOverlays(const std::uint8_t* frame, std::int64_t t);
    void layoutKeyCaps(std::int64_t t);
    QString timing() const;
    // Time spent converting and encoding frames.
    std::int64_t encodeTicks() const { return encodeTotal_ + (pipeline_ ? pipeline_->busyTicks() : 0); }
    void releaseAfterFailure();
    void settleFile();
};

// Opens the first candidate from `index` on that works and returns its index. With a pending
// frame, working includes encoding that frame. Each refusal is noted in result_.refused, and the
// failure of the last candidate is passed on to the caller.
int Recording::switchEncoder(int index, const std::uint8_t* pending, std::int64_t time)
{
    for (;;) {
        if (pipeline_)
            encodeTotal_ += pipeline_->busyTicks();
        // The old pipeline must be gone before the new one is built, since both write to
        // temporary_. Its busy time was added to encodeTotal_ just above, or the timing line would
        // lose it.
        pipeline_.reset();
        const EncoderCandidate& candidate = candidates_[static_cast<std::size_t>(index)];
        try {
            pipeline_ = std::make_unique<VideoPipeline>(options_, temporary_, candidate);
            if (pending)
                pipeline_->write(pending, time);
        } catch (const Failure& failure) {
            pipeline_.reset();
            result_.refused += QStringLiteral("%1 %2x: %3 0x%4; ")
                                   .arg(candidate.hardware ? QStringLiteral("GPU") : QStringLiteral("software"))
                                   .arg(candidate.scale)
                                   .arg(failure.step(), hrText(failure.hr()));
            if (index + 1 >= static_cast<int>(candidates_.size()))
                throw;
            ++index;
            continue;
        }
        const Mp4Writer& encoder = pipeline_->encoder();
        result_.encoder = encoder.name;
        result_.hardware = encoder.hardware;
        result_.rate = encoder.rate;
        result_.scale = candidate.scale;
        candidate_ = index;
        return index;
    }
}

void Recording::openSound()
{
    struct Device {
        bool wanted;
        bool system;
        const char* message;
    };
    // The texts are just marked for translation here; Text::tr() looks them up when one is needed.
    const Device devices[] = {
        {options_.systemAudio, true,
            QT_TRANSLATE_NOOP("Recording", "系统声音不可用，请检查播放设备，或关闭“系统声音”")},
        {options_.microphone, false,
            QT_TRANSLATE_NOOP("Recording", "麦克风不可用，请检查设备与系统的麦克风设置，或关闭“麦克风”")},
    };
    for (const Device& device : devices) {
        if (!device.wanted)
            continue;
        try {
            sources_.push_back(std::make_unique<AudioSource>(device.system));
        } catch (const Failure& failure) {
            // Swaps the technical step for advice the person can act on, but keeps the original
            // error code for the message.
            throw Failure(Text::tr(device.message), failure.hr());
        }
    }
}

// Polls every 5 ms for up to 5 s. Null means that a stop was asked for; a screen that delivers
// nothing ends in a Failure. run() uses the result as a sign that capture works, and loop()
// fetches its own frames.
const std::uint8_t* Recording::waitForFirstFrame()
{
    const std::int64_t begin = clockNow();
    for (;;) {
        if (control_.stop.load())
            return nullptr;
        if (const std::uint8_t* frame = source_->nextFrame())
            return frame;
        if (clockNow() - begin > 5 * ticksPerSecond)
            throw Failure(QStringLiteral("no first screen frame"), waitTimeoutHr);
        waitTicks(50'000);
    }
}

const std::uint8_t* Recording::syntheticFrame(std::int64_t t)
{
    // One copy of the whole buffer is enough because both images have the same size and format,
    // and so the same line length.
    std::memcpy(frameImage_.bits(), still_.constBits(), static_cast<std::size_t>(still_.sizeInBytes()));
    const int width = still_.width();
    // The box moves one pixel per millisecond and wraps around. In a picture 640 wide the range is
    // 560, so at t = 1 s it stands at 1000 % 560 = 440.
    const int x = static_cast<int>((t / 10'000) % std::max(width - 80, 1));
    const QRect box = QRect(x, still_.height() / 2, 70, 35).intersected(still_.rect());
    const QRgb blue = qRgb(40, 110, 200);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frameImage_.scanLine(y));
        // QRect::right() is the last column inside the box, hence the + 1 for the end of the fill.
        std::fill(line + box.left(), line + box.right() + 1, blue);
    }
    return frameImage_.constBits();
}

QString Recording::timing() const
{
    // Dividing tick totals by frames * 10'000 gives milliseconds per frame: 6'000'000 ticks over
    // 300 frames are 2.0 ms. Counting at least one frame avoids a division by zero.
    const double frames = static_cast<double>(std::max<std::int64_t>(1, result_.frames)) * 10'000;
    const QString text = QStringLiteral("read %1 ms, encode %2 ms a frame, waits by timer")
                             .arg(static_cast<double>(readTotal_) / frames, 0, 'f', 1)
                             .arg(static_cast<double>(encodeTicks()) / frames, 0, 'f', 1);
    QString sound;
    for (const auto& source : sources_)
        sound += QStringLiteral("; ") + audioTimingLine(*source);
    return text + sound;
}

// Leaves compositor_ null when no overlay is wanted, and loop() then passes frames on untouched.
// Needs source_ to be open already, because the pointer overlay is told whether the captured
// frames contain the pointer.
void Recording::openOverlays()
{
    const bool trail = options_.cursorTrail && options_.cursor;
    if (!options_.clickHighlights && !keyDisplay_ && !trail)
        return;
    const QSize size = options_.region.size();
    compositor_ = std::make_unique<OverlayCompositor>(size, options_.pointerScale);
    if (trail)
        pointer_ = std::make_unique<PointerOverlay>(
            options_.region, options_.pointerScale, source_ && !source_->pointerInFrames, synthetic_);
    capHeight_ = keycaps::capSize(size, options_.pointerScale, options_.outputScale);
    capRows_ = keycaps::maxCapRows(size, capHeight_);
    capPitch_ = capHeight_ + keycaps::capGap(capHeight_);
    capSlideBy_ = keycaps::capSlide(capHeight_);
    place_ = options_.keysPlace;
    syntheticKeyDue_ = synthetic_ && keyDisplay_;
}

// Runs at a pause and again at the resume, so that rings, trail and key caps from one side of the
// break do not show up on the other.
void Recording::resetOverlays()
{
    rings_.clear();
    if (pointer_)
        pointer_->reset();
    track_.clear();
}

void Recording::takeEvents(std::int64_t t, bool paused)
{
    // The snapshots are taken during a pause too and then dropped, so input made while paused does
    // not reach the overlays.
    const ClickBatch clicks = options_.clickStream ? options_.clickStream->snapshot() : ClickBatch();
    const KeyBatch keys = options_.keyStream ? options_.keyStream->snapshot() : KeyBatch();
    if (paused)
        return;
    for (std::int64_t i = 0; i < clicks.count; ++i) {
        Click click = clicks.items[static_cast<std::size_t>(i)];
        // Events arrive in clockNow() ticks; converted to recording time they share one scale with
        // the frames, which ring ages and cap fading are computed from.
        click.time = clock_.recordingTime(click.time);
        rings_.push(click);
    }
    for (std::int64_t i = 0; i < keys.count; ++i) {
        KeyEvent event = keys.items[static_cast<std::size_t>(i)];
        event.time = clock_.recordingTime(event.time);
        track_.feed(event);
    }
    if (pointer_)
        pointer_->track(t);
    // A test recording has no one typing, so one key event is fed in once 100 ms have passed.
    // Clicks follow below, one per second from the start.
    if (syntheticKeyDue_ && t >= 1'000'000) {
        syntheticKeyDue_ = false;
        KeyEvent event;
        event.time = t;
        event.key = options_.keys != 0 ? 83 : 1;
        event.modifiers = options_.keys != 0 ? 1 : 0;
        track_.feed(event);
    }
    if (synthetic_ && options_.clickHighlights && compositor_ && t >= nextSyntheticClick_) {
        const QSize size = options_.region.size();
        rings_.push({size.width() * 3 / 4, size.height() / 4, t, false});
        nextSyntheticClick_ = t + ticksPerSecond;
    }
}

// Prepares capItems_ for the frame at time t. The picture of the caps is redrawn when the track's
// revision changes; between changes just the offset and opacity of each row are computed anew.
void Recording::layoutKeyCaps(std::int64_t t)
{
    track_.expire(t);
    const std::vector<keycaps::Cap>& caps = track_.caps();
    const QSize size = options_.region.size();
    // The place is picked while no cap is on show, so caps already visible do not jump when the
    // pointer comes near. A test recording keeps the chosen place, as it has no source to ask.
    if (capPicture_.rows.empty() && !caps.empty() && !synthetic_) {
        int x = 0, y = 0;
        place_ = source_ && source_->pointerPosition(&x, &y) ? keycaps::placeAwayFromPointer(
                     options_.keysPlace, QPoint(x, y) - options_.region.topLeft(), size, capHeight_)
                                                             : options_.keysPlace;
    }
    if (track_.revision() != drawnRevision_) {
        drawnRevision_ = track_.revision();
        // When more caps exist than rows fit, the newest win: with 5 caps and 3 rows, firstDrawn_
        // is 2 and caps 2, 3 and 4 are drawn.
        const std::size_t count = std::min(caps.size(), static_cast<std::size_t>(capRows_));
        firstDrawn_ = caps.size() - count;
        capPicture_ = keycaps::renderKeyCap(
            std::span<const keycaps::Cap>(caps).subspan(firstDrawn_), options_.font, capHeight_);
        capPoints_ = keycaps::layoutCaps(capPicture_, size, capHeight_, place_);
        compositor_->setKeyCaps(capPicture_.image);
    }
    capItems_.clear();
    // Places 3 to 5 are the ones along the top edge in Recorder::KeyPlace, whose order this relies
    // on. Rows there shift the opposite way from those at the bottom.
    const bool top = place_ >= 3 && place_ <= 5;
    for (std::size_t i = 0; i < capPicture_.rows.size(); ++i) {
        const std::size_t index = firstDrawn_ + i;
        // Looking caps up by row is valid as long as every change to the track's list also changes
        // its revision; otherwise the index could point past the list.
        const int offset = keycaps::capOffset(caps, index, t, capPitch_, capSlideBy_);
        const QPoint& point = capPoints_[i];
        capItems_.push_back({capPicture_.rows[i], point.x(), point.y() + (top ? -offset : offset),
            keycaps::capOpacity(caps[index], t)});
    }
}

// Needs compositor_. The key caps are laid out first because compose() reads the capItems_ filled
// there.
const std::uint8_t* Recording::drawOverlays(const std::uint8_t* frame, std::int64_t t)
{
    if (keyDisplay_)
        layoutKeyCaps(t);
    const PointerDraw pointer = pointer_ ? pointer_->pointerPicture(t) : PointerDraw();
    const TrailSnapshot trail = pointer_ ? pointer_->trailSnapshot(t) : TrailSnapshot();
    return compositor_->compose(frame, rings_.prune(t), t, capItems_, trail, pointer);
}

void Recording::loop()
{
    inLoop_ = true;
    bool wasPaused = false;
    std::int64_t n = 0;
    // One second before the start, so the first pass reports progress at once.
    std::int64_t lastProgress = -ticksPerSecond;
    const int fps = options_.fps;
    while (!control_.stop.load()) {
        const std::int64_t now = clockNow();
        const bool paused = control_.paused.load() != 0;
        if (paused != wasPaused) {
            // The sound captured before the pause still counts when it comes;
            // what comes from the pause is left out.
            if (paused)
                clock_.pause(now);
            else
                clock_.resume(now);
            resetOverlays();
            if (options_.clickStream)
                options_.clickStream->start(now);
            if (options_.keyStream)
                options_.keyStream->start(now);
            wasPaused = paused;
        }
        // Taken after the pause switch above, so that this pass already works with the clock's new
        // state.
        const std::int64_t t = clock_.recordingTime(now);
        if (synthetic_ && t >= syntheticTicks_)
            break;
        pumpAll();
        takeEvents(t, paused);

        if (!paused) {
            // Time stamps come from the frame number, not from the moment of capture, which keeps
            // them on an even grid: at 30 fps frame 3 gets 1'000'000 ticks even if it is read
            // later.
            const std::int64_t frameTime = n * ticksPerSecond / fps;
            if (t >= frameTime) {
                const std::int64_t started = clockNow();
                const std::uint8_t* frame = synthetic_ ? syntheticFrame(t) : source_->nextFrame();
                readTotal_ += clockNow() - started;
                if (compositor_)
                    frame = drawOverlays(frame, t);
                try {
                    pipeline_->write(frame, frameTime);
                } catch (const Failure& failure) {
                    // Changing the encoder starts the temporary file over, which is acceptable
                    // while no frame is in it. After that, or with no candidate left, the failure
                    // ends the recording.
                    if (result_.frames > 0 || candidate_ + 1 >= static_cast<int>(candidates_.size()))
                        throw;
                    result_.refused
                        += QStringLiteral("first frame: %1 0x%2; ").arg(failure.step(), hrText(failure.hr()));
                    switchEncoder(candidate_ + 1, frame, frameTime);
                }
                ++result_.frames;
                // Skips the frames that a slow pass has missed instead of catching up. At 30 fps,
                // after writing frame 3 at t = 2'000'000, n becomes max(4, 6) = 6, and frames 4
                // and 5 are left out.
                n = std::max(n + 1, t * fps / ticksPerSecond);
            }
            if (sound_)
                writeSound(soundTarget(t));
        }

        result_.elapsed = t / 10'000;
        // Every 250 ms of recording time, since asking for the file size and reporting on each
        // pass would be needless work.
        if (t - lastProgress >= 2'500'000) {
            result_.bytes = QFileInfo(temporary_).size();
            if (progress_)
                progress_(result_);
            lastProgress = t;
        }

        // While paused a pass runs every 25 ms. Otherwise the wait lasts until the next frame, but
        // at least 0.2 ms, also when late, and at most 5 ms with sound or 16 ms without. A frame
        // due in 28 ms without sound is reached by waits of 16 and 12 ms.
        std::int64_t wait = 250'000;
        if (!paused) {
            const std::int64_t due = n * ticksPerSecond / fps - clock_.recordingTime(clockNow());
            const std::int64_t cap = sound_ ? 50'000 : 160'000;
            wait = due > cap ? cap : (due < 2'000 ? 2'000 : due);
        }
        waitTicks(std::max<std::int64_t>(1, wait));
    }
    inLoop_ = false;
}

// A sound server hands over the first sound of a stream when its device
// next delivers (a sink's monitor when the sink next renders, up to its
// latency later): the recording begins once every source has sound, so
// that its first frame has sound, as long as a sound server may hold it.
void Recording::waitForFirstSound()
{
    // Running out of patience is no failure: the recording then begins without that source's
    // sound. With no sources all_of is true and nothing is waited for.
    const std::int64_t deadline = clockNow() + soundPatience;
    while (!control_.stop.load() && clockNow() < deadline
        && !std::all_of(sources_.begin(), sources_.end(), [](const auto& s) { return s->delivering(); }))
        waitTicks(50'000);
}

// How far the sound is written at recording time t: 100 ms behind it, and
// no further than every source has delivered, unless a source is further
// behind than a sound server holds sound (it may have stopped delivering).
std::int64_t Recording::soundTarget(std::int64_t t) const
{
    // Example at t = 5 s: now is 240'000 and the target 235'200. A source that has delivered
    // 230'000 pulls it down to 230'000; one stuck at 48'000 cannot hold it below 240'000 - 144'000
    // = 96'000.
    const std::int64_t now = t * 48'000 / ticksPerSecond;
    std::int64_t target = now - 4'800;
    for (const auto& source : sources_)
        target = std::min(target, source->timeline().expected());
    // The zero covers the first 100 ms, where the target would be negative.
    return std::max<std::int64_t>({0, target, now - soundPatience * 48'000 / ticksPerSecond});
}

// The sound of the last moments is still on its way from the sound server:
// waits until every source has delivered up to `end`, as long as a sound
// server may hold sound at most.
void Recording::waitForLastSound(std::int64_t end)
{
    const std::int64_t deadline = clockNow() + soundPatience;
    for (;;) {
        // Pumping belongs inside the wait, because the timelines advance through it.
        pumpAll();
        const bool delivered = std::all_of(
            sources_.begin(), sources_.end(), [end](const auto& s) { return s->timeline().expected() >= end; });
        if (delivered || clockNow() >= deadline)
            return;
        waitTicks(50'000);
    }
}

void Recording::finish()
{
    // The end is fixed before anything is waited for, so the up to 3 s spent on late sound do not
    // lengthen the recording.
    const std::int64_t now = clockNow();
    const std::int64_t elapsed = clock_.recordingTime(now);
    result_.elapsed = elapsed / 10'000;
    const bool keep = result_.frames > 0 && !control_.discard.load();
    if (sound_ && keep) {
        const std::int64_t end = elapsed * 48'000 / ticksPerSecond;
        waitForLastSound(end);
        // Writes up to the end even if a source fell short of it, so the sound track is asked to
        // reach the full length: 2.5 s gives 120'000 samples. This has to come before finalize().
        writeSound(end);
    }
    report("capture shutdown");
    source_.reset();
    pointer_.reset();
    compositor_.reset();
    // Must be read while sources_ and pipeline_ still exist, as both contribute to the line.
    result_.timing = timing();
    for (auto& s : sources_)
        s->stop();
    sources_.clear();
    report("finalize MP4");
    if (keep) {
        if (!pipeline_)
            throw Failure(QStringLiteral("finalize MP4"), 0x8000FFFF);
        pipeline_->finalize();
    }
    // Also set when nothing is kept; the file is then left unfinished and settleFile() deletes it.
    finalized_ = true;
    pipeline_.reset();
}

// Lets go of the devices and tries to save the frames encoded so far. It runs inside run()'s catch
// blocks, so a second Failure from closing the file is logged here and the first error stays the
// one reported.
void Recording::releaseAfterFailure()
{
    if (inLoop_)
        result_.timing = timing();
    source_.reset();
    for (auto& s : sources_)
        s->stop();
    sources_.clear();
    if (pipeline_ && !finalized_ && result_.frames > 0 && !control_.discard.load()) {
        try {
            pipeline_->finalizeAfterFailure();
            // With this set, settleFile() gives the rescued take its final name, and the result
            // carries both a path and an error.
            finalized_ = true;
        } catch (const Failure& failure) {
            qWarning().noquote() << "Recording: finalize after a failure:" << failure.step() << hrText(failure.hr());
        }
    }
    pipeline_.reset();
}

void Recording::settleFile()
{
    if (options_.keyStream)
        options_.keyStream->start(std::numeric_limits<std::int64_t>::max());
    // Stopping before the first frame, during startup for instance, is the person's choice and not
    // an error to show.
    if (result_.frames == 0 && control_.stop.load())
        result_.error.clear();
    if (control_.discard.load() || result_.frames == 0) {
        QFile::remove(temporary_);
        result_.path.clear();
    } else if (control_.abandoned.load()) {
        // No plug-in names it now: its next start finds the take and does.
        result_.path = temporary_;
    } else if (finalized_ && QFile::rename(temporary_, options_.path)) {
        result_.path = options_.path;
        result_.bytes = QFileInfo(options_.path).size();
    } else {
        result_.path = temporary_;
        // An earlier error explains more than the failed renaming, so it is not replaced.
        if (result_.error.isEmpty())
            result_.error = Text::tr("无法完成保存，录制文件保留在：%1").arg(QDir::toNativeSeparators(temporary_));
    }
}

Result Recording::run()
{
    try {
        report("media startup");
        report("graphics device");
        report("encoder startup");
        // The CPU pipeline converts and doubles pictures; hardware candidates
        // come first when this FFmpeg has a hardware encoder.
        candidates_ = encoderCandidates(options_, true, platform::media::hardwareEncodersBuilt());
        // No frame exists yet, so this just finds a candidate that opens. One that opens but
        // refuses its first frame is replaced in loop().
        switchEncoder(0, nullptr, 0);
        report("audio startup");
        if (!synthetic_)
            openSound();
        // The sound runs from before the first frame, so that the recording's
        // start has it; what came before the start is left out.
        for (auto& s : sources_)
            s->start();
        report("screen capture startup");
        const QSize size = options_.region.size();
        bool haveFrame = true;
        if (synthetic_) {
            still_ = syntheticPicture(size);
            frameImage_ = QImage(size, QImage::Format_RGB32);
        } else {
            source_ = openSource(options_, &result_.screen);
            waitForFirstSound();
            haveFrame = waitForFirstFrame() != nullptr;
        }
        if (haveFrame && !control_.stop.load())
            openOverlays();
        // Time zero is set after all the startup waits, so they do not count as recording, and
        // both input streams start from the same instant.
        clock_.start = clockNow();
        if (options_.clickStream)
            options_.clickStream->start(clock_.start);
        if (options_.keyStream)
            options_.keyStream->start(clock_.start);
        report("encoding");
        // Without a first frame a stop was asked for; finish() then has nothing to keep and just
        // releases everything.
        if (haveFrame)
            loop();
        finish();
    } catch (const Failure& failure) {
        result_.error = failureMessage(failure);
        releaseAfterFailure();
    } catch (const std::exception& e) {
        result_.error = Text::tr("录屏失败：%1").arg(QString::fromLocal8Bit(e.what()));
        releaseAfterFailure();
    }
    settleFile();
    return result_;
}

} // namespace

QImage syntheticPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(qRgb(248, 249, 251));
    const int height = size.height();
    const QRect band(0, height * 5 / 8, size.width(), height / 5);
    QPainter painter(&picture);
    painter.fillRect(band, QColor(30, 31, 34));
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(12);
    painter.setFont(font);
    static const QRgb outside[] = {0x1C212A, 0xC81E1E, 0x1450C8, 0x14823C};
    static const QRgb inside[] = {0xDEE1E6, 0xF06E6E, 0x6EAAFF, 0x78C882};
    const QString sample
        = QCoreApplication::translate("Recording", "Quillet 区域录屏 — clear text 0123456789 · H.264 / MP4");
    int i = 0;
    for (int y = 35; y < height; y += 30, ++i) {
        const QRect box(0, y - 18, size.width(), 26);
        const bool overlaps = box.intersects(band);
        const bool within = band.contains(box);
        // A line that straddles the band's edge would be unreadable in either colour set and is
        // left out. At height 720 the band covers rows 450 to 593: the line at y = 455 is skipped,
        // the one at 485 lies inside.
        if (overlaps && !within)
            continue;
        painter.setPen(QColor::fromRgb(within ? inside[i % 4] : outside[i % 4]));
        painter.drawText(20, y, sample);
    }
    return picture;
}

// Blocks until the recording has ended. Problems come back in Result::error, and a stop set
// beforehand returns an empty result without creating a file.
Result recordRegion(const Options& options, Control& control, const ProgressCallback& progress, int syntheticMs)
{
    Result result;
    if (control.stop.load())
        return result;
    const QSize size = options.region.size();
    // The size and rate limits are tested first, so allowedOutputScale() is asked about valid
    // values.
    if (options.path.isEmpty() || QFileInfo::exists(options.path) || size.width() < 16 || size.height() < 16
        || size.width() > 7680 || size.height() > 4320 || options.fps < 1 || options.fps > 60 || options.scale < 1
        || options.scale > allowedOutputScale(size, options.fps)) {
        result.error = Text::tr("录屏路径已存在，或录制区域 / 帧率不可用");
        return result;
    }
    // The default name lies beside the final one, so the later rename stays within one folder. A
    // name given by the caller must not exist yet, or the exclusive open below fails.
    const QString temporary = !options.temporary.isEmpty()
        ? options.temporary
        : options.path + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".partial.mp4");
    // Made new and owner-only, never through a link; the system's reason in the person's language.
    const int fd
        = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        result.error = Text::tr("无法写入录屏文件夹：%1")
                           .arg(QString::fromStdString(platform::userErrorText(platform::lastError())));
        return result;
    }
    ::close(fd);
    return Recording(options, control, progress, syntheticMs, temporary).run();
}

Result recordScreen(const Options& options, Control& control, const ProgressCallback& progress)
{
    return recordRegion(options, control, progress, -1);
}

Result recordSynthetic(const Options& options, int syntheticMs, Control& control, const ProgressCallback& progress)
{
    // Raised to at least 1, since a negative length would select the real screen.
    return recordRegion(options, control, progress, std::max(1, syntheticMs));
}

} // namespace qx::capture::recording
