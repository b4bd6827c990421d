#pragma once

#include "capture/recording/click_stream.h"
#include "capture/recording/cursor_pictures.h"
#include "capture/recording/cursor_trail.h"

#include "qx/platform/cursor_image.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qx::capture::recording {

// The clicks whose rings are being drawn: at most 8, oldest first.
class ClickRings {
public:
    void push(const Click& click);
    // Drops the rings of 500 ms or older; the rest, oldest first.
    std::span<const Click> prune(std::int64_t now);
    void clear() { count_ = 0; }

private:
    std::array<Click, 8> entries_{};
    std::size_t count_ = 0;
};

// The pointer picture to draw and where its hot spot goes.
struct PointerDraw {
    const CursorPicture* picture = nullptr;
    QPoint position;
};

struct TrailSnapshot {
    std::span<const TrailVertex> vertices;
    float width = 0;
    std::span<const QRgb> palette;
};

// Follows the pointer for one recording and feeds its trail; the pointer's
// picture is drawn when the frames do not hold it already.
class PointerOverlay {
public:
    PointerOverlay(const QRect& region, double pointerScale, bool drawPointer, bool synthetic);

    void track(std::int64_t now);
    PointerDraw pointerPicture(std::int64_t now);
    TrailSnapshot trailSnapshot(std::int64_t now);
    // Empties the trail (pause and resume).
    void reset();

    const std::vector<QRgb>& trailColours() const { return trailColours_; }
    float trailWidth() const { return trailWidth_; }

private:
    const QRect region_;
    const bool drawPointer_;
    const bool synthetic_;
    CursorPictures cursorPictures_;
    std::unique_ptr<platform::cursor::CursorReader> reader_;
    TrailRing trail_;
    std::vector<TrailVertex> trailPoints_;
    std::vector<QRgb> trailColours_;
    float trailWidth_ = 2;
    platform::cursor::CursorImage cursor_; // serial 0 while no pointer shows
    QPoint pointerPos_;
    std::vector<std::uint64_t> unreadable_;
};

} // namespace qx::capture::recording
