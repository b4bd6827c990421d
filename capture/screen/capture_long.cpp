/*
 * Runs a long capture on behalf of the screen capture. A picked region comes in through startLong,
 * which readies the grabber and starts the LongCapture object, made on first use and then kept.
 * Finished pictures return through its hooks to deliverLong, which hands them to the host's
 * callbacks. The grabber has to exist before the run starts and stay until it ends.
 */
#include "capture/screen/capture_impl.h"

#include "capture/longcapture/long_capture_frames.h"
#include "capture/screen/long_capture_stream.h"

namespace qx::capture {

LongCapture& Capture::Impl::longCaptureMade()
{
    if (longCapture)
        return *longCapture;
    LongCapture::Callbacks hooks;
    hooks.deliver = [this](const QImage& picture, LongCapture::Output output, QPoint topLeft) {
        deliverLong(picture, int(output), topLeft);
    };
    hooks.copyText = [this](const QString& text) {
        if (callbacks.copyText)
            callbacks.copyText(text);
    };
    hooks.finished = [this] {
        if (callbacks.captureEnded)
            callbacks.captureEnded();
    };
    // An empty path goes with the message, as no file belongs to it.
    hooks.notify = [this](const QString& message) {
        if (callbacks.saveResult)
            callbacks.saveResult(QString(), message);
    };
    // Copied once, when the object is made, whereas the hooks above look up their callback at each
    // call. A trimMemory set later would not reach an object already made.
    hooks.released = callbacks.trimMemory;
    // The run's frame thread reads the grabber, which startLong made on the
    // GUI thread and which is not released while a long capture runs.
    longCapture = std::make_unique<LongCapture>(engine,
        longCaptureFrames([this](const QRect& region) { return longCaptureStream(*grabber, region); }),
        std::move(hooks));
    return *longCapture;
}

bool Capture::Impl::longActive() const
{
    return longCapture && longCapture->isRunning();
}

void Capture::Impl::startLong(const PendingRegion& picked)
{
    // The region itself stands in for the monitor when no overlay's screen has the picked name,
    // for instance after that screen was unplugged.
    QRect monitor = picked.region;
    for (const Overlay& o : overlays) {
        if (o.screen && o.screen->name() == picked.monitor)
            monitor = o.nativeRect;
    }
    if (callbacks.longStarting)
        callbacks.longStarting();
    // releaseGraphics may have dropped the grabber since the last capture, and the frame source
    // dereferences it unchecked, so it is made before start.
    grabberMade();
    longCaptureMade().start(picked.region, monitor, picked.dpr);
}

void Capture::Impl::deliverLong(const QImage& picture, int output, QPoint topLeft)
{
    switch (LongCapture::Output(output)) {
    case LongCapture::Output::Edit:
        if (callbacks.editPicture)
            callbacks.editPicture(picture);
        break;
    case LongCapture::Output::Copy:
        if (callbacks.copyShot)
            callbacks.copyShot(picture, QByteArray(), QString(), std::nullopt);
        break;
    case LongCapture::Output::Save:
        saveShot(picture, QString(), nullptr);
        if (callbacks.keepShot)
            callbacks.keepShot(picture, QByteArray(), std::nullopt);
        break;
    case LongCapture::Output::Pin:
        // Without a pin target the picture is neither pinned nor passed to keepShot.
        if (PinTarget* target = callbacks.pins ? callbacks.pins() : nullptr) {
            target->pin(picture, topLeft, true, QByteArray(), {});
            if (callbacks.keepShot)
                callbacks.keepShot(picture, QByteArray(), std::nullopt);
        }
        break;
    }
}

bool Capture::isBusy() const
{
    // The state is already Idle when a long capture starts from afterOverlaysHidden, so the state
    // alone would miss it.
    return d->state != Idle || d->countdown || d->longActive() || d->recorderActive();
}

LongCapture* Capture::longCapture() const
{
    // Null until the first long capture, and still set after a run ends; Impl keeps ownership.
    return d->longCapture.get();
}

} // namespace qx::capture
