/*
 * Paints the line into surface_ and hands the finished image to the window. render() draws the
 * rope, a hint when there are no cards, then the cards with the hovered one last; drawEntry builds
 * a card from a cached shadow, its picture, the clip and a chip of details. twine_ selects one of
 * two looks throughout, and s_ converts logical units to pixels. Animation has no state here: each
 * frame compares now() with the start times kept in the entries, while hover and drag state come
 * from the pointer handlers.
 */
#include "capture/pins/line_geometry.h"
#include "capture/pins/line_window.h"
#include "capture/uikit/phosphor_icons.h"
#include "qx/platform/surface.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx::captureplugin {

namespace {

// Backdrop of chips and of the remove button when twine_ is off; alpha 184 of 255 lets about 28%
// of what is behind show through.
const QColor glassChip(24, 24, 24, 184);

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int rounded(double value)
{
    return int(std::lround(value));
}

// Three passes of a horizontal and a vertical box average over the alpha.
void blurAlpha(QImage& image, int r)
{
    const int w = image.width();
    const int h = image.height();
    // Widened to size_t before multiplying, so the product is not computed in int.
    std::vector<int> alpha(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = qAlpha(row[x]);
    }
    std::vector<int> line(size_t(std::max(w, h)));
    const auto pass = [&](int count, int lines, auto index) {
        for (int l = 0; l < lines; ++l) {
            for (int i = 0; i < count; ++i)
                line[i] = alpha[index(l, i)];
            for (int i = 0; i < count; ++i) {
                int sum = 0;
                for (int k = -r; k <= r; ++k)
                    sum += line[std::clamp(i + k, 0, count - 1)];
                alpha[index(l, i)] = sum / (2 * r + 1);
            }
        }
    };
    // Repeated box averages come close to a Gaussian blur.
    for (int n = 0; n < 3; ++n) {
        pass(w, h, [w](int y, int x) { return size_t(y) * w + x; });
        pass(h, w, [w](int x, int y) { return size_t(y) * w + x; });
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Colour is forced to black, which is valid premultiplied data at every alpha.
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, alpha[size_t(y) * w + x]);
    }
}

// Works on a copy, so colours in look_ stay as they are; alpha 0.5 with factor 0.7 becomes 0.35.
QColor withAlphaScaled(QColor color, double factor)
{
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

} // namespace

// Returns the blurred shadow for a card size, drawing it on first use since the blur is costly.
// The reference points into shadows_, so use it before the cache changes.
const QImage& LineWindow::shadowImage(QSize card, bool hovered)
{
    // Bit 0 is the hover state, the height starts at bit 1 and the width at bit 33. twine_ and s_
    // are not part of the key, so cached images hold good only while both stay the same.
    const quint64 key = (quint64(card.width()) << 33) | (quint64(card.height()) << 1) | (hovered ? 1 : 0);
    const auto found = shadows_.constFind(key);
    if (found != shadows_.cend())
        return *found;
    const int e = twine_ ? (hovered ? 20 : 14) : (hovered ? 28 : 20);
    // Margin on each side for the blur to spread into: 20 at s_ 1.5 is 30 pixels, making the image
    // 60 larger than the card both ways.
    const int d = rounded(e * s_);
    QImage image(card + QSize(2 * d, 2 * d), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The enclosing braces end this painter before blurAlpha writes to the image's scan lines.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const int alpha = hovered ? (twine_ ? 96 : 82) : (twine_ ? 72 : 54);
        painter.setBrush(QColor(0, 0, 0, alpha));
        const double radius = (twine_ ? 3 : 7) * s_;
        painter.drawRoundedRect(QRectF(d, d, card.width(), card.height()), radius, radius);
    }
    // Three passes of radius d / 3 spread the edge by at most d: for 30, three times 10, which
    // just fills the margin.
    blurAlpha(image, std::max(1, d / 3));
    return *shadows_.insert(key, image);
}

QFont LineWindow::labelFont(const Look& look, double s)
{
    // An empty family would be the first one fontconfig lists, whatever it is.
    QFont font = QGuiApplication::font();
    if (!look.fontFamily.isEmpty())
        font.setFamily(look.fontFamily);
    // Qt accepts only pixel sizes above zero, hence the floor of 1.
    font.setPixelSize(std::max(1, rounded(look.fontPixelSize * s)));
    return font;
}

void LineWindow::render()
{
    if (!window_ || !ensureSurface())
        return;
    // The window holds the last frame: taken back, the surface is drawn in
    // place instead of being copied anew for every frame.
    window_->setPicture(QImage());
    surface_.fill(Qt::transparent);
    QPainter painter(&surface_);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Slides the content in from above: at progress 0.25 and height 200 it sits 150 pixels up.
    // Rounding keeps the shift on whole pixels, so thumbnails stay sharp.
    painter.translate(0, -rounded(surface_.height() * (1 - progress())));
    // Logical width, the unit ropeY takes and returns; its result is scaled by s_ afterwards.
    const double width = surface_.width() / s_;
    drawRope(painter, width);

    const QFont font = labelFont(look_, s_);
    painter.setFont(font);
    if (entries_.isEmpty()) {
        const QString hint = tr("截图时点工具条上的衣架按钮，图就挂在这里");
        const double l = std::ceil(QFontMetricsF(font).horizontalAdvance(hint));
        // Centred with 12 units of padding on each side: surface 1000, text 200 and s_ 2 give left
        // 376 and width 248.
        const QRectF chip(rounded((surface_.width() - l) / 2 - 12 * s_),
            rounded(16 * s_ + capture::line::ropeY(width / 2, width) * s_), 24 * s_ + l, rounded(32 * s_));
        drawChip(painter, chip);
        painter.setPen(twine_ ? look_.subtext : QColor(Qt::white));
        painter.drawText(chip, Qt::AlignCenter, hint);
    }
    // The hovered card is left for last so its neighbours cannot cover it; itemAt relies on the
    // same order.
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (i != hover_)
            drawEntry(painter, int(i));
    }
    if (hover_ >= 0 && hover_ < entries_.size())
        drawEntry(painter, hover_);
    // Painting must end before the image is shared with the window.
    painter.end();
    window_->setPicture(surface_);
    if (callbacks_.painted)
        callbacks_.painted();
}

void LineWindow::drawRope(QPainter& painter, double width) const
{
    const double s = s_;
    const double m = capture::line::ropeY(width / 2, width);
    QPainterPath rope;
    rope.moveTo(-20 * s, 10 * s);
    // A quadratic curve passes its middle at (start + 2 * control + end) / 4. With ends at 10 and
    // control at 2m - 10 that is exactly m, so the rope meets ropeY at the centre: for m 26 the
    // control is 42 and (10 + 84 + 10) / 4 = 26. The ends lie 20 units outside the surface, which
    // hides the cut caps.
    rope.quadTo(width * s / 2, 2 * m * s - 10 * s, width * s + 20 * s, 10 * s);
    // Draws the same curve with another pen and vertical offset; the looks below are stacks of
    // these strokes, from bottom to top.
    const auto stroke = [&](const QColor& color, double penWidth, double offset, bool faded, bool twist) {
        QPen pen;
        pen.setWidthF(penWidth);
        pen.setCapStyle(Qt::FlatCap);
        if (faded) {
            QLinearGradient fade(0, 0, width * s, 0);
            fade.setColorAt(0, Qt::transparent);
            // Full colour from 14% to 86% of the width, fading to nothing at both ends.
            fade.setColorAt(0.14, color);
            fade.setColorAt(0.86, color);
            fade.setColorAt(1, Qt::transparent);
            pen.setBrush(fade);
        } else {
            pen.setColor(color);
        }
        if (twist)
            pen.setDashPattern({0.5, 17.0 / 6});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(rope.translated(0, offset));
    };
    if (twine_) {
        // Shadow below, rope body, twist marks, then a highlight shifted upwards; changing the
        // order would bury the finer strokes.
        stroke(QColor(0, 0, 0, 56), 3 * s, s, false, false);
        stroke(QColor(184, 147, 90), 3 * s, 0, false, false);
        stroke(QColor(138, 106, 59, 60), 3 * s, 0, false, true);
        stroke(QColor(235, 214, 172, 120), std::max(1.5, 1.2 * s), -0.7 * s, false, false);
    } else {
        stroke(QColor(0, 0, 0, 46), std::max(1.5, 1.6 * s), s, true, false);
        stroke(QColor(255, 255, 255, 70), std::max(1.5, 2.6 * s), 0, true, false);
        stroke(QColor(255, 255, 255, 190), std::max(1.5, 1.3 * s), -0.2 * s, true, false);
    }
}

void LineWindow::drawChip(QPainter& painter, const QRectF& chip) const
{
    // One logical unit as a whole number of pixels, at least 1: 1.25 gives 1 and 1.5 gives 2.
    const double p = std::max(1, rounded(s_));
    if (!twine_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(glassChip);
        painter.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
        return;
    }
    const double radius = look_.chipRadius * s_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(look_.menuBackground);
    painter.drawRoundedRect(chip, radius, radius);
    painter.setPen(QPen(look_.menuEdge, p));
    painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path moves in by half the pen width, and the radius
    // shrinks equally, to keep the edge inside the chip.
    painter.drawRoundedRect(chip.adjusted(p / 2, p / 2, -p / 2, -p / 2), radius - p / 2, radius - p / 2);
}

void LineWindow::drawIcon(QPainter& painter, const QString& name, const QRectF& square, const QColor& color) const
{
    const icons::Glyph glyph = icons::glyphByName(name, false);
    if (!glyph.found)
        return;
    QFont font(glyph.family);
    font.setPixelSize(std::max(1, rounded(square.height() * 1.125)));
    // Restored at the end because callers go on to draw text with the label font.
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(square, Qt::AlignCenter, glyph.text);
    painter.restore();
}

void LineWindow::drawClip(QPainter& painter, const QRectF& card, bool kept) const
{
    const double s = s_;
    const Metrics m = metrics(twine_);
    // The peg starts above the card's top edge and reaches down over it, so it seems to grip the
    // card.
    const QRectF peg(
        card.center().x() - m.pegWidth * s / 2, card.top() - (twine_ ? 17 : 8) * s, m.pegWidth * s, m.pegHeight * s);
    if (!twine_) {
        painter.setPen(kept ? QPen(Qt::NoPen) : QPen(QColor(0, 0, 0, 51), std::max(s, 1.0) * 0.5));
        painter.setBrush(kept ? look_.accentFill : QColor(255, 255, 255, 224));
        painter.drawRoundedRect(peg, 3 * s, 3 * s);
        return;
    }
    // Straight sides for 78% of the height, then a taper to the middle 44% of the width.
    const QPolygonF outline({peg.topLeft(), peg.topRight(), {peg.right(), peg.top() + 0.78 * peg.height()},
        {peg.left() + 0.72 * peg.width(), peg.bottom()}, {peg.left() + 0.28 * peg.width(), peg.bottom()},
        {peg.left(), peg.top() + 0.78 * peg.height()}});
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 64));
    painter.drawPolygon(outline.translated(0, s));
    QLinearGradient wood(peg.left(), 0, peg.right(), 0);
    const QColor base = look_.accentFill;
    const QColor light = kept ? base.lighter(128) : QColor(233, 203, 150);
    const QColor mid = kept ? base : QColor(221, 182, 120);
    const QColor dark = kept ? base.darker(154) : QColor(168, 124, 66);
    const QColor end = kept ? base.darker(118) : QColor(199, 156, 92);
    // Stops placed almost together, 0.455 and 0.46, make a hard edge; the dark band up to 0.54
    // reads as the slit between two halves.
    wood.setStops(
        {{0, light}, {0.3, mid}, {0.455, mid}, {0.46, dark}, {0.54, dark}, {0.545, mid}, {0.75, mid}, {1, end}});
    painter.setBrush(wood);
    painter.drawPolygon(outline);
    QLinearGradient spring(0, peg.top() + 8 * s, 0, peg.top() + 11 * s);
    spring.setStops({{0, QColor(213, 217, 222)}, {0.55, QColor(139, 144, 151)}, {1, QColor(139, 144, 151)}});
    painter.setBrush(spring);
    // The spring sticks out one unit on either side of the peg.
    painter.drawRoundedRect(QRectF(peg.left() - s, peg.top() + 8 * s, peg.width() + 2 * s, 3 * s), 1.5 * s, 1.5 * s);
}

// Draws one card at its current animation stage. Position, swing and opacity come from the entry's
// times, so calling it again for a later frame is all an animation needs.
void LineWindow::drawEntry(QPainter& painter, int index)
{
    const Entry& entry = entries_[index];
    const std::int64_t t = now();
    const bool hovered = index == hover_ && entry.removalStart < 0 && !draggingOut_;
    // Falls from 1 to 0 over removalMs; a quarter of the way through it is 0.75. The clamp covers
    // frames drawn after the end.
    double opacity = entry.removalStart >= 0 ? std::clamp(1 - double(t - entry.removalStart) / removalMs, 0.0, 1.0) : 1;
    if (draggingOut_ && index == pressed_)
        opacity /= 2;
    if (opacity <= 0)
        return;
    double dy = 0, angle = 0;
    // An appearing card takes precedence; a nudge applies only when no appearance is set.
    if (entry.appearStart >= 0) {
        dy = appearDrop(t - entry.appearStart);
        angle = appearAngle(t - entry.appearStart);
    } else if (entry.nudgeStart >= 0) {
        angle = nudgeAngle(t - entry.nudgeStart);
    }
    // The card being reordered follows the pointer through dragX_ instead of its slot.
    const double x = reordering_ && index == pressed_ ? dragX_ : currentX(entry);
    const QRect card = itemRect(entry, x);
    const QRectF r(card);
    const double s = s_;
    const double p = std::max(1, rounded(s));

    painter.save();
    painter.setOpacity(opacity);
    if (dy != 0)
        painter.translate(0, dy * s);
    if (angle != 0) {
        // Rotating about a point above the card's top edge makes it swing from the line rather
        // than spin about its centre.
        const QPointF hinge(r.center().x(), r.top() - (twine_ ? 8 : 3) * s);
        painter.translate(hinge);
        painter.rotate(angle);
        painter.translate(-hinge);
    }
    const QImage& shadow = shadowImage(card.size(), hovered);
    // Centred on the card, then moved down; the larger drop under a hovered card makes it look
    // raised.
    const int lift = rounded((twine_ ? (hovered ? 6 : 4) : (hovered ? 10 : 6)) * s);
    painter.drawImage(
        QPointF(r.center().x() - shadow.width() / 2.0, r.center().y() - shadow.height() / 2.0 + lift), shadow);
    const auto drawPicture = [&] {
        if (entry.image.isNull())
            return;
        // Whole pixels, so the thumbnail is drawn one to one.
        const QPoint at(card.left() + (card.width() - entry.image.width()) / 2,
            card.top() + (card.height() - entry.image.height()) / 2);
        painter.drawImage(at, entry.image);
    };
    if (!twine_) {
        painter.setPen(QPen(QColor(128, 128, 128, hovered ? 115 : 66), p));
        painter.setBrush(look_.menuBackground);
        // Here the border lies just outside the card, leaving the picture area free; the other
        // look draws it inside.
        painter.drawRoundedRect(r.adjusted(-p / 2, -p / 2, p / 2, p / 2), 7 * s + p / 2, 7 * s + p / 2);
        // Limits the rounded clipping to the picture. Without the inner restore, the peg and
        // remove button would be cut at the card's edge.
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(r, 7 * s, 7 * s);
        painter.setClipPath(clip, Qt::IntersectClip);
        drawPicture();
        painter.restore();
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look_.menuBackground);
        painter.drawRoundedRect(r, 3 * s, 3 * s);
        painter.setPen(QPen(hovered ? look_.menuEdge : withAlphaScaled(look_.menuEdge, 0.7), p));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(r.adjusted(p / 2, p / 2, -p / 2, -p / 2), 3 * s - p / 2, 3 * s - p / 2);
        drawPicture();
    }
    drawClip(painter, r, entry.kept);
    if (hovered && !reordering_) {
        const QRectF button = QRectF(removeButton(card)).adjusted(p / 2, p / 2, -p / 2, -p / 2);
        painter.setPen(onRemove_ || !twine_ ? QPen(Qt::NoPen) : QPen(look_.menuEdge, p));
        painter.setBrush(onRemove_ ? look_.dangerFill : (twine_ ? look_.menuBackground : glassChip));
        painter.drawEllipse(button);
        const QRectF icon(button.center().x() - 6 * s, button.center().y() - 6 * s, 12 * s, 12 * s);
        drawIcon(painter, QStringLiteral("x"), icon, onRemove_ || !twine_ ? QColor(Qt::white) : look_.text);
    }
    // Drops the swing and offset, so the chip below stays upright while the card moves; opacity
    // has to be set again.
    painter.restore();

    // The copied notice replaces the size and time until copiedUntil passes, even if the pointer
    // has left the card.
    const bool copied = entry.copiedUntil > t;
    if ((hovered || copied) && entry.removalStart < 0 && !draggingOut_ && !reordering_) {
        painter.save();
        painter.setOpacity(opacity);
        const QString text = copied
            ? tr("已复制")
            : QStringLiteral("%1 × %2 · %3").arg(entry.size.width()).arg(entry.size.height()).arg(entry.timeText);
        const double q = (twine_ ? 8 : 10) * s;
        const double k = copied ? 14 * s : 0;
        const double gap = copied ? 4 * s : 0;
        const double textWidth = std::ceil(QFontMetricsF(painter.font()).horizontalAdvance(text));
        const double chipWidth = k + gap + textWidth + 2 * q;
        // Centred under the card. With twine_ off, s 1 and copied text 36 wide, the chip is 14 + 4
        // + 36 + 20 = 74; a card at 100 and 200 wide puts it at 163.
        const QRectF chip(rounded(r.left() + (r.width() - chipWidth) / 2), r.bottom() + 1 + rounded(6 * s), chipWidth,
            rounded(24 * s));
        drawChip(painter, chip);
        if (copied)
            drawIcon(painter, QStringLiteral("check"), QRectF(chip.left() + q, chip.center().y() - k / 2, k, k),
                twine_ ? look_.success : QColor(108, 203, 95));
        painter.setPen(twine_ ? look_.text : QColor(Qt::white));
        painter.drawText(QRectF(chip.left() + q + k + gap, chip.top(), textWidth + 1, chip.height()),
            Qt::AlignLeft | Qt::AlignVCenter, text);
        painter.restore();
    }
}

} // namespace qx::captureplugin
