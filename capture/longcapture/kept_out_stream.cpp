/*
 * Wraps a screen stream and works out which pixels of a frame belong to the program's own windows.
 * next() samples the window places before and after asking for the frame. The samples gather in
 * samples_, from which unknownPlaces() derives the rectangles given by unknown(), while
 * paintBlack() covers the windows marked black. Without a source of places the frames pass through
 * unchanged.
 */
#include "capture/longcapture/kept_out_stream.h"

#include "qx/platform/capture_exclusion.h"

#include <QElapsedTimer>

#include <algorithm>
#include <map>
#include <memory>

namespace qx::capture::scroll {

namespace {

class XWindowPlaces final : public OwnWindowPlaces {
public:
    XWindowPlaces(std::unique_ptr<platform::WindowPlaces> places, std::vector<platform::WindowId> windows)
        : places_(std::move(places))
        , windows_(std::move(windows))
    {
    }

    std::vector<OwnPlace> sample() override
    {
        std::vector<OwnPlace> out;
        for (const platform::WindowPlaces::Place& p : places_->sample(windows_)) {
            if (!p.viewable)
                continue;
            // The index in windows_ serves as the window's number, so the list must keep its order
            // between samples.
            const auto at = std::find(windows_.begin(), windows_.end(), p.window);
            out.push_back({int(at - windows_.begin()), QRect(p.rect.x, p.rect.y, p.rect.width, p.rect.height),
                p.affinity == platform::affinity::monitor});
        }
        return out;
    }

private:
    std::unique_ptr<platform::WindowPlaces> places_;
    std::vector<platform::WindowId> windows_;
};

} // namespace

std::unique_ptr<OwnWindowPlaces> ownWindowPlaces(std::vector<platform::WindowId> windows)
{
    windows.erase(std::remove(windows.begin(), windows.end(), platform::WindowId(0)), windows.end());
    auto places = platform::WindowPlaces::open();
    if (!places)
        return nullptr;
    return std::make_unique<XWindowPlaces>(std::move(places), std::move(windows));
}

void paintBlack(QImage& picture, const QRect& region, const std::vector<OwnPlace>& places)
{
    for (const OwnPlace& p : places) {
        const QRect inFrame = p.rect.intersected(region).translated(-region.topLeft());
        if (!p.black || inFrame.isEmpty())
            continue;
        for (int y = inFrame.top(); y <= inFrame.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
            // QRect::right() is the last column inside, hence the + 1 for the end of the fill.
            // Writing QRgb values needs a picture with 32 bits a pixel.
            std::fill(line + inFrame.left(), line + inFrame.right() + 1, QRgb(0xFF000000));
        }
    }
}

KeptOutStream::KeptOutStream(
    std::unique_ptr<FrameStream> screen, std::unique_ptr<OwnWindowPlaces> places, QRect region, Clock clock)
    : screen_(std::move(screen))
    , places_(std::move(places))
    , region_(region)
    , clock_(std::move(clock))
{
    if (!clock_) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        clock_ = [timer] { return timer->elapsed(); };
    }
}

QString KeptOutStream::describe() const
{
    return screen_->describe() + QStringLiteral(", the program's own windows left out where they were");
}

void KeptOutStream::note()
{
    if (!places_)
        return;
    const std::int64_t now = clock_();
    // With samples at 0, 50, 90 and 200 ms the cutoff is 100: those at 0 and 50 go, and 90 stays
    // as the place held when the trail began.
    samples_.push_back({now, places_->sample()});
    // The newest sample older than the trail stays: a window moved from there.
    while (samples_.size() > 2 && samples_[1].time < now - trailMs)
        samples_.pop_front();
}

std::vector<QRect> KeptOutStream::unknownPlaces() const
{
    // One rectangle a window: every place it had in the samples kept.
    std::map<int, QRect> spans;
    std::map<int, bool> black;
    for (const Sample& s : samples_) {
        for (const OwnPlace& p : s.places) {
            // Uniting with an empty QRect gives the other one, so the first place starts the span.
            // A window moved from columns 0-99 to 50-149 spans 150 columns.
            spans[p.window] |= p.rect;
            // Samples run from old to new, so the newest affinity decides for the whole span.
            black[p.window] = p.black;
        }
    }
    std::vector<QRect> out;
    for (const auto& [window, rect] : spans) {
        const QRect inFrame = rect.intersected(region_).translated(-region_.topLeft());
        if (!black[window] && !inFrame.isEmpty())
            out.push_back(inFrame);
    }
    return out;
}

KeptOutStream::Frame KeptOutStream::next(std::uint64_t lastSeen, int timeoutMs)
{
    note();
    Frame frame = screen_->next(lastSeen, timeoutMs);
    note();
    if (frame.picture.isNull() || !places_)
        return frame;
    // Not reached when no picture came: unknown_ then still describes the frame before.
    unknown_ = unknownPlaces();
    if (!samples_.empty())
        paintBlack(frame.picture, region_, samples_.back().places);
    return frame;
}

} // namespace qx::capture::scroll
