#pragma once

#include "qx/platform/cursor_image.h"

#include <QByteArrayView>
#include <QImage>
#include <QPoint>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The pointer pictures a recording draws itself: the X server's pointer,
// or the user's own pointer file for a system pointer, at the user's size.
namespace qx::capture::recording {

struct CursorPicture {
    QImage image; // premultiplied ARGB; null: no picture
    QImage invertMask; // Alpha8, 255 where the screen is inverted; usually null
    QPoint hotSpot;
    std::uint64_t serial = 0; // new for every picture made or rescaled
};

struct CursorAnimation {
    std::vector<CursorPicture> frames;
    std::vector<std::int64_t> endTimes; // cumulative, 100-ns ticks
    std::int64_t startTime = -1;
};

// The pointer pictures of one recording, by pointer, at most 64 kept.
class CursorPictures {
public:
    explicit CursorPictures(double pointerScale);

    int cursorSize() const { return cursorSize_; }
    // The picture to show for the pointer at `time`; null when it cannot be read.
    const CursorPicture* pictureAt(const platform::cursor::CursorImage& cursor, std::int64_t time);
    // The arrow's picture from the user's pointer file; null without one.
    const CursorPicture* arrow();

private:
    static const CursorPicture* frameAt(CursorAnimation& animation, std::int64_t time);

    int cursorSize_;
    std::unordered_map<std::uint64_t, CursorAnimation> animations_;
    // Theme animations by pointer name; no frames for a name the theme does not animate.
    std::unordered_map<std::string, CursorAnimation> themed_;
    CursorAnimation arrow_;
    bool arrowLoaded_ = false;
};

// The index (0..15) of a system pointer by its theme name, else -1.
int systemCursorIndex(const std::string& name);
// The pointer's frames: the user's file for a system pointer, else its picture.
CursorAnimation loadCursorAnimation(const platform::cursor::CursorImage& cursor, int size);
// A ".cur", ".ico" or animated ".ani" file; no frames when unusable.
CursorAnimation readCursorFile(QByteArrayView data, int size);
// The entry of an icon directory nearest to `size`, scaled to it.
CursorPicture readIconDirectory(QByteArrayView data, int size);
// Colour and AND/XOR mask bitmaps as a picture (see the bitmap layout of pointers).
CursorPicture composeCursorPicture(const QImage& colour, const QImage& mask, QPoint hotSpot);
CursorPicture scaledCursorPicture(const CursorPicture& picture, int width);

} // namespace qx::capture::recording
