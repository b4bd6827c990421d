/*
 * Keeps what a recording draws over its frames: click rings, the pointer's picture and its trail.
 * track() goes first: it stores the cursor, its position and a trail point, which pointerPicture()
 * and trailSnapshot() then read. Rings and trail are handed out as views into this storage, so
 * they hold only until it next changes.
 */
#include "capture/recording/pointer_overlay.h"

#include <QDebug>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qx::capture::recording {

void ClickRings::push(const Click& click)
{
    // When all 8 places are taken, entries 1 to 7 move down to 0 to 6 and the new click goes into
    // 7.
    if (count_ == entries_.size()) {
        std::move(entries_.begin() + 1, entries_.end(), entries_.begin());
        --count_;
    }
    entries_[count_++] = click;
}

std::span<const Click> ClickRings::prune(std::int64_t now)
{
    // Times count 100 ns steps: a click made at 0 still shows at 4'999'999 and is gone at
    // 5'000'000. remove_if keeps the order of the rest.
    const auto end = std::remove_if(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(count_),
        [now](const Click& c) { return now - c.time >= 5'000'000; });
    count_ = static_cast<std::size_t>(end - entries_.begin());
    return {entries_.data(), count_};
}

PointerOverlay::PointerOverlay(const QRect& region, double pointerScale, bool drawPointer, bool synthetic)
    : region_(region)
    , drawPointer_(drawPointer)
    , synthetic_(synthetic)
    , cursorPictures_(pointerScale)
{
    if (synthetic_) {
        trailColours_ = {0xFFDC28DCu};
        trailWidth_ = 10;
        return;
    }
    reader_ = platform::cursor::CursorReader::open();
    const CursorPicture* arrow = cursorPictures_.arrow();
    trailColours_ = arrow ? trailPalette(arrow->image) : defaultTrailPalette();
    // Six thirty-seconds of the cursor's size: 32 gives 6, while 8 would give 1.5 and is raised to
    // 2.
    trailWidth_ = std::max(static_cast<float>(cursorPictures_.cursorSize()) * 6 / 32, 2.0f);
}

void PointerOverlay::track(std::int64_t now)
{
    double x = 0, y = 0;
    if (synthetic_) {
        // Runs from 0 to 1 in the first 250 ms and then stays at 1; halfway, the point is at half
        // the width and a quarter of the height.
        const double d = static_cast<double>(std::min<std::int64_t>(now, 2'500'000)) / 2'500'000;
        x = region_.width() * (0.2 + 0.6 * d);
        y = region_.height() * (0.25 + 0.08 * std::sin(2 * std::numbers::pi * d));
    } else {
        int px = 0, py = 0;
        // A failed reading hides the pointer and adds no trail point.
        if (!reader_ || !reader_->position(&px, &py) || (drawPointer_ && !reader_->current(&cursor_))) {
            cursor_.serial = 0;
            return;
        }
        if (!drawPointer_)
            cursor_.serial = 1;
        x = px - region_.x();
        y = py - region_.y();
    }
    pointerPos_ = QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
    addTrailPoint(trail_, x, y, now);
}

PointerDraw PointerOverlay::pointerPicture(std::int64_t now)
{
    if (!drawPointer_ || cursor_.serial == 0)
        return {};
    const CursorPicture* picture = cursorPictures_.pictureAt(cursor_, now);
    // Each unreadable pointer is reported once, and no more than 8 of them, so repeated calls do
    // not flood the log.
    if (!picture && unreadable_.size() < 8
        && std::find(unreadable_.begin(), unreadable_.end(), cursor_.serial) == unreadable_.end()) {
        unreadable_.push_back(cursor_.serial);
        qWarning().noquote() << QStringLiteral(
            "Recording: pointer %1 could not be read (XFixes); it is left out of the frames while it shows")
                                    .arg(cursor_.serial);
    }
    return {picture, pointerPos_};
}

TrailSnapshot PointerOverlay::trailSnapshot(std::int64_t now)
{
    trailPoints_ = trailVertices(trail_, now);
    return {trailPoints_, trailWidth_, trailColours_};
}

void PointerOverlay::reset()
{
    trail_.clear();
    trailPoints_.clear();
}

} // namespace qx::capture::recording
