/*
 * Wraps the grabber's stream of a region in the interface long capture reads from; the wrapper
 * owns that stream and passes calls straight through to it.
 */
#include "capture/screen/long_capture_stream.h"

namespace qx::capture {

namespace {

class GrabberFrameStream final : public scroll::FrameStream {
public:
    explicit GrabberFrameStream(std::unique_ptr<Grabber::Stream> stream)
        : stream_(std::move(stream))
    {
    }

    Frame next(std::uint64_t lastSeen, int timeoutMs) override
    {
        Grabber::StreamFrame frame = stream_->next(lastSeen, timeoutMs);
        return {std::move(frame.image), frame.number};
    }

    bool isHdr() const override { return stream_->isHdr(); }

private:
    std::unique_ptr<Grabber::Stream> stream_;
};

} // namespace

std::unique_ptr<scroll::FrameStream> longCaptureStream(Grabber& grabber, const QRect& region)
{
    std::unique_ptr<Grabber::Stream> stream = grabber.stream(region);
    if (!stream)
        return nullptr;
    // A null stream has to be turned away before this point, as the wrapper uses stream_ without
    // checking it.
    return std::make_unique<GrabberFrameStream>(std::move(stream));
}

} // namespace qx::capture
