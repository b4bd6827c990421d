#pragma once

#include "capture/longcapture/frame_source.h"

#include "qx/platform/window.h"

#include <QRect>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qx::capture::scroll {

// Where one of the program's own windows is at a moment.
struct OwnPlace {
    int window = 0; // which one: the same number from sample to sample
    QRect rect; // screen pixels
    bool black = false; // to be shown black in the frames (display affinity "monitor")
};

// Asks where the program's own windows are now.
class OwnWindowPlaces {
public:
    virtual ~OwnWindowPlaces() = default;
    // The mapped ones.
    virtual std::vector<OwnPlace> sample() = 0;
};

// The X server's answers for these windows; null without a display.
std::unique_ptr<OwnWindowPlaces> ownWindowPlaces(std::vector<platform::WindowId> windows);

// Paints the black ones of `places` into the frame of `region`.
void paintBlack(QImage& picture, const QRect& region, const std::vector<OwnPlace>& places);

// A stream of screen pictures of the region with the program's own windows
// left out: wherever one of them was around the time of a frame, the frame's
// pixels are given as unknown. X copies the screen as it is, so the places
// are asked just before and just after each frame is asked for, and every
// place of the last 100 ms counts too: a window's pictures stay on the screen
// where it was until the program below draws that part again. A window given
// the affinity "monitor" is painted black at its place instead.
class KeptOutStream final : public FrameStream {
public:
    using Clock = std::function<std::int64_t()>; // milliseconds
    static constexpr std::int64_t trailMs = 100;

    KeptOutStream(
        std::unique_ptr<FrameStream> screen, std::unique_ptr<OwnWindowPlaces> places, QRect region, Clock clock = {});

    Frame next(std::uint64_t lastSeen, int timeoutMs) override;
    bool isHdr() const override { return screen_->isHdr(); }
    QString describe() const override;
    int settleMs() const override { return int(trailMs); }
    std::vector<QRect> unknown() const override { return unknown_; }

private:
    struct Sample {
        std::int64_t time;
        std::vector<OwnPlace> places;
    };
    void note();
    std::vector<QRect> unknownPlaces() const;

    std::unique_ptr<FrameStream> screen_;
    std::unique_ptr<OwnWindowPlaces> places_;
    QRect region_;
    Clock clock_;
    std::deque<Sample> samples_;
    std::vector<QRect> unknown_;
};

} // namespace qx::capture::scroll
