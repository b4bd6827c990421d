/*
 * Turns one screen's capture state into what an overlay can show, and converts between screen
 * pixels and logical units. State comes in through the setters, which emit a change signal so that
 * readers fetch the new values. The sampled colour is stored as a value plus two texts, refreshed
 * by pointer moves and format changes. The loupe is built when read and then cached. The placement
 * methods turn a logical size into pixels, let a geometry function pick the spot, and scale the
 * answer back, so place() has to supply size and scale first.
 */
#include "capture/screen/capture_screen.h"

#include "capture/util/capture_geometry.h"

#include <cmath>

namespace qx::capture {

CaptureScreen::CaptureScreen(int index, QObject* parent)
    : QObject(parent)
    , index_(index)
{
}

QRect CaptureScreen::workArea() const
{
    const QRect whole(QPoint(0, 0), native_.size());
    // Both rectangles are in desktop pixels, so the overlap is moved to start from this screen's
    // corner. A screen at (1920, 0) with a work area at (1920, 40) reports (0, 40). No overlap, or
    // no work area set yet, gives the whole screen.
    const QRect inside = workArea_.intersected(native_).translated(-native_.topLeft());
    return inside.isEmpty() ? whole : inside;
}

QRect CaptureScreen::annotationArea() const
{
    return view_.annotationArea.isNull() ? QRect(QPoint(0, 0), native_.size()) : view_.annotationArea;
}

QImage CaptureScreen::loupe() const
{
    constexpr int cells = 15;
    constexpr int half = cells / 2;
    if (!cursorHere_ || image_.isNull())
        return {};
    // The cache holds for one cursor position on one picture. cacheKey() differs once another
    // picture is set, so a stale loupe is not returned even if the cursor has not moved.
    if (!loupeCache_.isNull() && loupeAt_ == cursor_ && loupeKey_ == image_.cacheKey())
        return loupeCache_;
    QImage out(cells, cells, QImage::Format_RGB32);
    out.fill(Qt::black);
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            // half is 7, so the pixel under the cursor lands in cell (7, 7). With the cursor at
            // (0, 0) the first seven rows and columns fall outside the picture and keep the black
            // fill.
            const QPoint p(cursor_.x() + j - half, cursor_.y() + i - half);
            if (image_.rect().contains(p))
                out.setPixel(j, i, image_.pixel(p) | 0xff000000u);
        }
    }
    loupeCache_ = out;
    loupeAt_ = cursor_;
    loupeKey_ = image_.cacheKey();
    return out;
}

QSize CaptureScreen::pixelSize(double width, double height) const
{
    // Rounds up so the box is not given too few pixels. The small subtraction absorbs floating
    // point noise: 150.0000000001 stays 150 instead of becoming 151.
    return QSize(int(std::ceil(width / scaleX_ - 0.000001)), int(std::ceil(height / scaleY_ - 0.000001)));
}

QPointF CaptureScreen::toLogical(const QPoint& pixels) const
{
    return QPointF(pixels.x() * scaleX_, pixels.y() * scaleY_);
}

QPointF CaptureScreen::placeToolbar(const QRect& selection, double width, double height) const
{
    const QRect area(QPoint(0, 0), native_.size());
    // The margin grows with the screen's scale: 8 at a dpr of 1.5 is passed as 12 pixels.
    return toLogical(toolbarPosition(selection, pixelSize(width, height), area, int(std::lround(dpr_ * 8))).position);
}

QPointF CaptureScreen::placeSizeLabel(const QRect& selection, double width, double height, const QRectF& avoid) const
{
    const QRect area(QPoint(0, 0), native_.size());
    QRect avoidPixels;
    if (!avoid.isEmpty()) {
        // toAlignedRect() grows the area outwards to whole pixels, so no part of it is lost to
        // rounding.
        avoidPixels
            = QRectF(avoid.x() / scaleX_, avoid.y() / scaleY_, avoid.width() / scaleX_, avoid.height() / scaleY_)
                  .toAlignedRect();
    }
    return toLogical(
        sizeLabelPosition(selection, pixelSize(width, height), area, int(std::lround(dpr_ * 6)), avoidPixels));
}

QPointF CaptureScreen::placeMagnifier(const QPoint& cursor, double width, double height) const
{
    const QRect area(QPoint(0, 0), native_.size());
    return toLogical(magnifierPosition(cursor, pixelSize(width, height), area, int(std::lround(dpr_ * 20))));
}

void CaptureScreen::place(const QRect& nativeRect, double dpr, const QSize& logicalSize)
{
    // The scale is the inverse of pixels per logical unit. Without a window size it falls back to
    // 1 / dpr, so dpr must not be zero.
    const double sx = logicalSize.width() > 0 ? 1.0 / snapScale(logicalSize.width(), dpr) : 1.0 / dpr;
    const double sy = logicalSize.height() > 0 ? 1.0 / snapScale(logicalSize.height(), dpr) : 1.0 / dpr;
    if (nativeRect == native_ && dpr == dpr_ && sx == scaleX_ && sy == scaleY_)
        return;
    native_ = nativeRect;
    dpr_ = dpr;
    scaleX_ = sx;
    scaleY_ = sy;
    emit geometryChanged();
}

void CaptureScreen::setWorkArea(const QRect& global)
{
    if (global == workArea_)
        return;
    workArea_ = global;
    emit geometryChanged();
}

void CaptureScreen::setImage(const QImage& image)
{
    image_ = image;
    if (image_.isNull()) {
        loupeCache_ = QImage();
        loupeKey_ = 0;
        color_.clear();
        colorText_.clear();
    }
    emit imageChanged();
}

void CaptureScreen::setView(const View& view)
{
    if (view == view_)
        return;
    view_ = view;
    emit changed();
}

void CaptureScreen::sampleColor()
{
    // This one test also covers a missing picture, whose rect is empty, and the (-1, -1) cursor of
    // a screen without the pointer.
    if (image_.rect().contains(cursor_)) {
        colorValue_ = image_.pixel(cursor_);
        color_ = hexColorText(colorValue_);
        colorText_ = qx::capture::colorText(colorValue_, format_);
    } else {
        colorValue_ = 0;
        color_.clear();
        colorText_.clear();
    }
}

void CaptureScreen::setPointer(bool here, const QPoint& point, int shape, double brushSize, QRgb brushColor)
{
    // Compared before the fields are overwritten, otherwise a brush change at a resting pointer
    // would go unnoticed.
    const bool brushSame = brushSize == brushSize_ && brushColor == brushColor_;
    brushSize_ = brushSize;
    brushColor_ = brushColor;
    // The pointer has not moved, so the colour is not sampled again.
    if (here == cursorHere_ && point == cursor_) {
        if (shape == cursorShape_ && brushSame)
            return;
        cursorShape_ = shape;
        emit cursorChanged();
        return;
    }
    cursorHere_ = here;
    cursor_ = point;
    cursorShape_ = shape;
    if (here && !image_.isNull())
        sampleColor();
    emit cursorChanged();
}

void CaptureScreen::setFlash(const QString& text)
{
    if (text == flash_)
        return;
    flash_ = text;
    emit flashChanged();
}

void CaptureScreen::setNotice(const QString& text)
{
    if (text == notice_)
        return;
    notice_ = text;
    emit noticeChanged();
}

void CaptureScreen::setColorFormat(ColorFormat format)
{
    if (format == format_)
        return;
    format_ = format;
    if (!color_.isEmpty()) {
        // Rewrites the text from the stored value, so neither the picture nor the cursor is
        // needed.
        colorText_ = qx::capture::colorText(colorValue_, format_);
        emit cursorChanged();
    }
}

void CaptureScreen::clearColor()
{
    if (color_.isEmpty() && colorText_.isEmpty())
        return;
    color_.clear();
    colorText_.clear();
    emit cursorChanged();
}

} // namespace qx::capture
