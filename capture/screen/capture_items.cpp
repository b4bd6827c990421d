/*
 * Draws the overlay's picture items and builds its mouse cursors. CaptureImage shows a picture
 * through a scene graph texture that is remade when its content or mipmap need changes, and
 * CaptureLoupe paints one unsmoothed. CapturePointer keeps shape, scale, base size and brush; its
 * setters store a changed value and call rebuild, which picks the cursor and redraws a cached one
 * only if its inputs differ. Cursor pictures are measured in device pixels, their hot spots in
 * device-independent ones.
 */
#include "capture/screen/capture_items.h"

#include "qx/platform/overlay_window.h"

#include <QPainter>
#include <QPixmap>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx::capture {

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundAway(double v)
{
    return int(std::lround(v));
}

// Scale relative to a 32 pixel cursor, held between 1 and 8: 48 gives 1.5, and 0 gives 1.
double baseScale(int baseSize)
{
    return std::clamp(baseSize, 32, 256) / 32.0;
}

// Lines grow with the square root of the scale, so large cursors do not turn heavy: scale 4 at dpr
// 1.5 gives 3 pixels, not 6. At least one pixel remains.
int thickness(double scale, double dpr)
{
    return std::max(1, roundAway(std::sqrt(scale) * dpr));
}

// Each rectangle white with a black edge t wide, on a transparent picture.
QImage outlinedRects(const QSize& size, const std::vector<QRect>& rects, int t)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // All black edges go down before any white, otherwise the edge of one arm would cut through
    // the white of another where they meet. Callers leave t pixels around the rectangles so the
    // edges are not clipped.
    for (const QRect& r : rects)
        painter.fillRect(r.adjusted(-t, -t, t, t), Qt::black);
    for (const QRect& r : rects)
        painter.fillRect(r, Qt::white);
    return image;
}

QCursor cursorFrom(QImage image, double dpr, int hotX, int hotY)
{
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(dpr);
    return QCursor(pixmap, hotX, hotY);
}

} // namespace

// ---- CaptureImage ----

CaptureImage::CaptureImage(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph does not call updatePaintNode.
    setFlag(ItemHasContents, true);
}

CaptureImage::~CaptureImage() = default;

void CaptureImage::setImage(const QImage& image)
{
    if (image.isNull() && image_.isNull())
        return;
    image_ = image;
    dirty_ = true;
    update();
    emit imageChanged();
}

// Marks the picture dirty because mipmaps are chosen when the texture is created, so the old
// texture cannot be reused.
void CaptureImage::setResized(bool on)
{
    if (on == resized_)
        return;
    resized_ = on;
    dirty_ = true;
    update();
    emit resizedChanged();
}

QSGNode* CaptureImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    // The texture is made together with its node, so new content means dropping both. A mere
    // change of size keeps the node and just sets its rectangle again.
    if (dirty_ || image_.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        node = nullptr;
    }
    dirty_ = false;
    if (image_.isNull() || width() <= 0 || height() <= 0 || !window())
        return nullptr;
    if (!node) {
        node = window()->createImageNode();
        // The node deletes the texture with itself, which makes the plain delete above enough.
        node->setOwnsTexture(true);
        node->setTexture(window()->createTextureFromImage(
            image_, resized_ ? QQuickWindow::TextureHasMipmaps : QQuickWindow::CreateTextureOptions()));
    }
    // Smooths only when a resized picture is shown with fewer device pixels than it has. An item
    // 640 wide at ratio 1.5 covers 960, so a 1920 wide image is filtered; at 1:1 or enlarged,
    // pixels stay sharp. The half pixel absorbs rounding.
    const bool smaller = resized_ && width() * window()->effectiveDevicePixelRatio() < image_.width() - 0.5;
    node->setFiltering(smaller ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setMipmapFiltering(smaller ? QSGTexture::Linear : QSGTexture::None);
    node->setRect(boundingRect());
    node->setSourceRect(QRectF(0, 0, image_.width(), image_.height()));
    return node;
}

// ---- CaptureLoupe ----

CaptureLoupe::CaptureLoupe(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
    setFillColor(Qt::black);
    setAntialiasing(false);
    setSmooth(false);
}

CaptureLoupe::~CaptureLoupe() = default;

void CaptureLoupe::setImage(const QImage& image)
{
    // Copies sharing the same pixel data have the same key, so setting an unchanged picture again
    // costs no repaint.
    if (image.cacheKey() == image_.cacheKey())
        return;
    image_ = image;
    update();
    emit imageChanged();
}

void CaptureLoupe::paint(QPainter* painter)
{
    if (image_.isNull())
        return;
    // Unsmoothed scaling keeps the magnified pixels as hard-edged squares.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(boundingRect(), image_);
}

// ---- CapturePointer ----

CapturePointer::CapturePointer(QQuickItem* parent)
    : QQuickItem(parent)
{
    baseSize_ = platform::overlay::cursorBaseSize();
    rebuild();
}

CapturePointer::~CapturePointer() = default;

void CapturePointer::setShape(int shape)
{
    if (shape == shape_)
        return;
    shape_ = shape;
    rebuild();
    emit shapeChanged();
}

void CapturePointer::setDpr(double dpr)
{
    if (!std::isfinite(dpr) || dpr <= 0)
        dpr = 1;
    if (qFuzzyCompare(dpr, dpr_))
        return;
    dpr_ = dpr;
    rebuild();
    emit dprChanged();
}

void CapturePointer::setBaseSize(int size)
{
    if (size == baseSize_)
        return;
    baseSize_ = size;
    rebuild();
    emit baseSizeChanged();
}

void CapturePointer::setBrushSize(double size)
{
    if (!std::isfinite(size) || size <= 0)
        size = 0;
    // qFuzzyCompare is of no use against zero, and 0 is a regular value here meaning no brush;
    // adding 1 to both sides avoids that.
    if (qFuzzyCompare(size + 1, brushSize_ + 1))
        return;
    brushSize_ = size;
    rebuild();
    emit brushChanged();
}

void CapturePointer::setBrushColor(const QColor& color)
{
    if (color == brushColor_)
        return;
    brushColor_ = color;
    rebuild();
    emit brushChanged();
}

// The odd width gives the cross a true centre pixel. Base size 32 at dpr 1 gives t = 1, a = v = 10
// and w = 21: the arms run from 1 to 19 through pixel 10, leaving the outermost pixels for the
// black edge.
QCursor CapturePointer::crossCursor(int baseSize, double dpr)
{
    const double s = baseScale(baseSize);
    const int t = thickness(s, dpr);
    const int a = roundAway(10 * s);
    const int v = roundAway(a * dpr);
    const int w = 2 * v + 1;
    return cursorFrom(outlinedRects(QSize(w, w), {QRect(t, v, w - 2 * t, t), QRect(v, t, t, w - 2 * t)}, t), dpr, a, a);
}

// A stem with a bar at each end. Base size 32 at dpr 1 gives a 7 by 17 picture, the stem in column
// 3 and the hot spot at (3, 8).
QCursor CapturePointer::beamCursor(int baseSize, double dpr)
{
    const double s = baseScale(baseSize);
    const int t = thickness(s, dpr);
    const int e = roundAway(3 * s);
    const int h = roundAway(8 * s);
    const int ed = roundAway(e * dpr);
    const int W = 2 * ed + 1;
    const int H = 2 * roundAway(h * dpr) + 1;
    return cursorFrom(
        outlinedRects(
            QSize(W, H), {QRect(ed, t, t, H - 2 * t), QRect(t, t, W - 2 * t, t), QRect(t, H - 2 * t, W - 2 * t, t)}, t),
        dpr, e, h);
}

// The brush size is a diameter in device pixels, as r is drawn without being multiplied by the
// dpr.
QCursor CapturePointer::brushCursor(int baseSize, double dpr, double brushSize, const QColor& color)
{
    const double d = std::isfinite(dpr) && dpr > 0 ? dpr : 1.0;
    const double s = baseScale(baseSize);
    const int t = thickness(s, d);
    const double r = std::clamp(brushSize, 1.0, 256.0) / 2;
    // A disc this small is hard to find, so four arms are placed around it. With base size 32, dpr
    // 1 and brush size 4, r = 2, ring = 4 and q = 13; the picture is 27 wide and the right arm
    // covers pixels 19 to 23.
    const bool small = 2 * r < 12 * s * d;
    const int L = roundAway(5 * s * d);
    const int R = small ? 2 * t + L + t : 0;
    const int ring = int(std::ceil(r + 2 * t));
    // Rounded up to a whole device-independent pixel so that it can serve as the hot spot; o is
    // the same point in device pixels.
    const int q = int(std::ceil((R + ring + 1) / d));
    const int o = roundAway(q * d);
    const int side = 2 * o + 1;
    std::vector<QRect> arms;
    if (small) {
        const int start = o - (t - 1) / 2;
        const int out = ring + 2 * t;
        arms = {QRect(o + out, start, L, t), QRect(o - out - L + 1, start, L, t), QRect(start, o + out, t, L),
            QRect(start, o - out - L + 1, t, L)};
    }
    QImage image = outlinedRects(QSize(side, side), arms, t);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF centre(o + 0.5, o + 0.5);
    painter.setBrush(QColor(0, 0, 0, 120));
    painter.drawEllipse(centre, r + 2 * t, r + 2 * t);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, r + t, r + t);
    // Source mode replaces the white beneath instead of blending with it, so a translucent brush
    // colour stays translucent in the cursor.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setBrush(color);
    painter.drawEllipse(centre, r, r);
    // The painter has to let go of the image before it is moved away.
    painter.end();
    return cursorFrom(std::move(image), d, q, q);
}

void CapturePointer::rebuild()
{
    // A cross with a brush size and a valid colour becomes the brush cursor; lacking either, it
    // falls through to the plain cross.
    if (shape_ == Qt::CrossCursor && brushSize_ > 0 && brushColor_.isValid()) {
        if (brushSize_ != brushDrawnSize_ || brushColor_.rgba() != brushDrawnColor_ || dpr_ != brushDrawnDpr_
            || baseSize_ != brushDrawnBase_) {
            brush_ = brushCursor(baseSize_, dpr_, brushSize_, brushColor_);
            brushDrawnSize_ = brushSize_;
            brushDrawnColor_ = brushColor_.rgba();
            brushDrawnDpr_ = dpr_;
            brushDrawnBase_ = baseSize_;
        }
        setCursor(brush_);
        return;
    }
    if (shape_ == Qt::CrossCursor || shape_ == Qt::IBeamCursor) {
        // Cross and beam are drawn as a pair, since both depend on just dpr and base size;
        // switching between them then needs no drawing.
        if (!qFuzzyCompare(drawnDpr_, dpr_) || drawnBase_ != baseSize_) {
            cross_ = crossCursor(baseSize_, dpr_);
            beam_ = beamCursor(baseSize_, dpr_);
            drawnDpr_ = dpr_;
            drawnBase_ = baseSize_;
        }
        setCursor(shape_ == Qt::CrossCursor ? cross_ : beam_);
        return;
    }
    setCursor(QCursor(Qt::CursorShape(shape_)));
}

} // namespace qx::capture
