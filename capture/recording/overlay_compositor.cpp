/*
 * Draws the recording's overlays onto a private copy of each frame. compose returns the input
 * untouched when there is nothing to draw; otherwise it copies the frame and paints the trail,
 * click rings, pointer and key caps in that order, later ones covering earlier ones. drawTrail
 * renders into a separate reused bitmap and reports which part of the frame it covers, while
 * invertUnder changes the copied pixels directly. The key-cap picture is kept between frames and
 * has to be set before cap items can show.
 */
#include "capture/recording/overlay_compositor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qx::capture::recording {

namespace {

int roundUpTo256(int value)
{
    // 256 stays 256, and 300 becomes 512.
    return (value + 255) / 256 * 256;
}

} // namespace

OverlayCompositor::OverlayCompositor(QSize size, double pointerScale)
    : size_(size)
    , scale_(static_cast<float>(std::clamp(pointerScale, 0.75, 4.0)))
    , target_(size, QImage::Format_RGB32)
{
}

void OverlayCompositor::setKeyCaps(const QImage& picture)
{
    // A picture in another format is treated like a null one, which leaves the caps undrawn.
    keyCaps_ = picture.format() == QImage::Format_ARGB32_Premultiplied ? picture : QImage();
}

QRect OverlayCompositor::drawTrail(const TrailSnapshot& trail)
{
    const std::span<const TrailVertex> v = trail.vertices;
    // Written as a negation so that a NaN width is rejected too.
    if (v.size() < 2 || !(trail.width > 0))
        return {};
    double minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
    for (const TrailVertex& p : v) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Half the stroke plus two pixels of room for soft edges. With width 6 the pad is 5, so a
    // trail from x 100.4 to 140.2 covers 95 to 146 before clipping to the frame.
    const double pad = trail.width * 0.5 + 2;
    const int left = std::max(0, static_cast<int>(std::floor(minX - pad)));
    const int top = std::max(0, static_cast<int>(std::floor(minY - pad)));
    const int right = std::min(size_.width(), static_cast<int>(std::ceil(maxX + pad)));
    const int bottom = std::min(size_.height(), static_cast<int>(std::ceil(maxY + pad)));
    if (right <= left || bottom <= top)
        return {};
    const QRect box(left, top, right - left, bottom - top);
    // The bitmap only grows, in steps of 256, to avoid a new allocation whenever the trail gets a
    // little longer. The limit to the frame size cannot make it smaller than the box, which is
    // already clipped to the frame.
    if (trailBitmap_.isNull() || trailBitmap_.width() < box.width() || trailBitmap_.height() < box.height()) {
        const int width
            = std::min(std::max(trailBitmap_.isNull() ? 0 : trailBitmap_.width(), roundUpTo256(box.width())),
                std::max(size_.width(), 1));
        const int height
            = std::min(std::max(trailBitmap_.isNull() ? 0 : trailBitmap_.height(), roundUpTo256(box.height())),
                std::max(size_.height(), 1));
        trailBitmap_ = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    }
    QPainter painter(&trailBitmap_);
    // Source mode replaces pixels, so filling with transparent erases the previous trail. It stays
    // on for the strokes: where the round ends of neighbouring segments overlap, they do not add
    // up to a denser spot.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(QPoint(0, 0), box.size()), Qt::transparent);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-left, -top);
    for (std::size_t i = 1; i < v.size(); ++i) {
        const float a = (v[i - 1].fade + v[i].fade) / 2;
        // Segments too thin or too faint to notice are skipped. Fades of 0.4 and 0.6 average 0.5,
        // so a trail of width 6 is drawn 3 wide there.
        if (a * trail.width < 0.3f || a < 0.01f)
            continue;
        const QRgb rgb = samplePalette(trail.palette, (v[i - 1].along + v[i].along) / 2.0);
        QColor colour(rgb);
        colour.setAlphaF(a);
        const Qt::PenCapStyle cap = i + 1 == v.size() ? Qt::FlatCap : Qt::RoundCap;
        painter.setPen(QPen(colour, a * trail.width, Qt::SolidLine, cap, Qt::RoundJoin));
        painter.drawLine(QPointF(v[i - 1].x, v[i - 1].y), QPointF(v[i].x, v[i].y));
    }
    return box;
}

void OverlayCompositor::invertUnder(const QImage& mask, QPoint topLeft)
{
    const QRect area = QRect(topLeft, mask.size()).intersected(target_.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Shifted so that the mask can be indexed by the frame's x, like the target row.
        const uchar* m = mask.constScanLine(y - topLeft.y()) - topLeft.x();
        auto* line = reinterpret_cast<QRgb*>(target_.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const int a = m[x];
            if (a == 0)
                continue;
            // Blends towards the inverse by the mask value: a channel of 200 becomes 55 at 255 and
            // 128 at 128.
            const auto flip = [a](int c) { return c + (255 - 2 * c) * a / 255; };
            line[x] = qRgb(flip(qRed(line[x])), flip(qGreen(line[x])), flip(qBlue(line[x])));
        }
    }
}

const std::uint8_t* OverlayCompositor::compose(const std::uint8_t* frame, std::span<const Click> clicks,
    std::int64_t now, std::span<const CapItem> caps, const TrailSnapshot& trail, const PointerDraw& pointer)
{
    const bool hasCaps
        = !keyCaps_.isNull() && std::any_of(caps.begin(), caps.end(), [](const CapItem& c) { return c.opacity > 0; });
    const bool hasPointer = pointer.picture && !pointer.picture->image.isNull();
    if (clicks.empty() && !hasCaps && trail.vertices.size() < 2 && !hasPointer)
        return frame;
    std::memcpy(target_.bits(), frame, static_cast<std::size_t>(target_.sizeInBytes()));
    const QRect box = drawTrail(trail);

    QPainter painter(&target_);
    if (!box.isEmpty())
        painter.drawImage(box.topLeft(), trailBitmap_, QRect(QPoint(0, 0), box.size()));

    painter.setRenderHint(QPainter::Antialiasing);
    for (const Click& click : clicks) {
        if (click.time > now)
            continue;
        // A ring lasts 5,000,000 ticks, half a second. Halfway through, m is 0.5, the radius 17
        // times the scale, and k 0.25, so the outline's opacity has fallen from 0.95 to about
        // 0.24.
        const double m = std::clamp(static_cast<double>(now - click.time) / 5'000'000, 0.0, 1.0);
        const double k = (1 - m) * (1 - m);
        const QColor colour
            = click.secondary ? QColor::fromRgbF(0.68f, 0.40f, 0.96f) : QColor::fromRgbF(1.0f, 0.68f, 0.15f);
        const double radius = (10 + 14 * m) * scale_;
        const QRectF ring(click.x - radius, click.y - radius, 2 * radius, 2 * radius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.setOpacity(0.12 * k);
        painter.drawEllipse(ring);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colour, 2.5 * scale_));
        painter.setOpacity(0.95 * k);
        painter.drawEllipse(ring);
    }
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing, false);

    if (hasPointer) {
        const QPoint topLeft = pointer.position - pointer.picture->hotSpot;
        painter.drawImage(topLeft, pointer.picture->image);
        if (!pointer.picture->invertMask.isNull()) {
            // The painter is closed while the pixels are changed directly. Starting it again
            // resets its state, so settings the caps need must be made after this point.
            painter.end();
            invertUnder(pointer.picture->invertMask, topLeft);
            painter.begin(&target_);
        }
    }
    if (hasCaps) {
        for (const CapItem& item : caps) {
            if (item.opacity <= 0)
                continue;
            painter.setOpacity(std::min(1.0f, item.opacity));
            painter.drawImage(QPoint(item.x, item.y), keyCaps_, item.source);
        }
    }
    // Points into the compositor's own image, which the next drawn frame overwrites, so the caller
    // must be done with it by then.
    return target_.constBits();
}

} // namespace qx::capture::recording
