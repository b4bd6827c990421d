/*
 * Draws a small text label with a soft shadow in an input-transparent window of its own and
 * chooses where beside an anchor rectangle it goes. A caller can measure the text, pass that size
 * to the placement, and hand the resulting rectangle to the show call, all in body coordinates;
 * the shadow margin is added only when showing. The painted picture is cached, so a new opacity or
 * position reuses it, while new text, scale, size or look repaints it. A window is tied to one
 * pair of owner and topmost state, and changing either replaces it and empties the cache.
 */
#include "capture/pins/pin_pill.h"

#include "capture/pins/pin_window_drawing.h"

#include "qx/platform/surface.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

// Measuring and painting both take the font from here, so the measured width matches the drawn
// text. The floor of 1 matters because QFont rejects a pixel size of zero.
QFont pillFont(double scale)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, roundAway(13 * scale)));
    return font;
}

// Edges are computed as left plus width because QRect::right() is one less. With bounds from 0 and
// 100 wide, a width of 40 fits at x 60 but not at 61.
bool fitsX(int x, int width, const QRect& bounds)
{
    return x >= bounds.left() && x + width <= bounds.left() + bounds.width();
}

bool fitsY(int y, int height, const QRect& bounds)
{
    return y >= bounds.top() && y + height <= bounds.top() + bounds.height();
}

// The low end wins when high is below low, so a pill larger than the bounds lines up with their
// left or top edge. std::clamp would be undefined for such a range.
int clampInto(int value, int low, int high)
{
    return std::max(low, std::min(value, high));
}

} // namespace

PinPill::PinPill() = default;

PinPill::~PinPill() = default;

// Size of the body without its shadow. At scale 1 the padding is 10 on each side and 4 above and
// below, so text 60 wide and 17 high gives 80 by 25. Empty text gives an empty size, which the
// placement answers with no rectangle.
QSize PinPill::size(const QString& text, double scale)
{
    if (text.isEmpty())
        return {};
    const QFontMetrics metrics(pillFont(scale));
    const int px = std::max(4, roundAway(10 * scale));
    const int py = std::max(2, roundAway(4 * scale));
    return QSize(2 * px + metrics.horizontalAdvance(text), 2 * py + metrics.height());
}

int PinPill::shadowMargin(double scale)
{
    return std::max(3, roundAway(6 * scale));
}

// Tries the rows above and below the anchor, then the columns right and left of it, and last a
// spot inside it. For an anchor at 100,100 of 200 by 50 with gap 4, near margin 2 and a pill 24
// high, the row below starts at 156 and the one above at 70. Only empty input gives no result,
// since the inside spot is always returned.
std::optional<QRect> PinPill::place(const QRect& anchor, int gap, QSize pill, const QRect& bounds, bool preferBelow,
    int nearMargin, int innerMargin, const QRect& avoidA, const QRect& avoidB)
{
    if (anchor.isEmpty() || pill.isEmpty() || bounds.isEmpty())
        return std::nullopt;
    gap = std::max(0, gap);
    nearMargin = std::max(0, nearMargin);
    innerMargin = std::max(0, innerMargin);
    const QRect g = anchor.adjusted(-gap, -gap, gap, gap);
    const int w = pill.width();
    const int h = pill.height();
    const int bx = bounds.left() + bounds.width();
    const int by = bounds.top() + bounds.height();
    const QRect nearA = avoidA.isEmpty() ? QRect() : avoidA.adjusted(-nearMargin, -nearMargin, nearMargin, nearMargin);
    const auto clear = [&](const QRect& r) { return nearA.isEmpty() || !r.intersects(nearA); };

    // Slides the pill sideways into the bounds, then past the right or left side of the first
    // avoided area if they collide. The height stays fixed, so the pill remains clear of the
    // anchor.
    const auto row = [&](int y) -> std::optional<QRect> {
        if (!fitsY(y, h, bounds))
            return std::nullopt;
        const QRect r(clampInto(g.left(), bounds.left(), bx - w), y, w, h);
        if (clear(r))
            return r;
        const int right = avoidA.left() + avoidA.width() + nearMargin;
        if (right + w <= bx)
            return QRect(right, y, w, h);
        const int left = avoidA.left() - nearMargin - w;
        if (left >= bounds.left())
            return QRect(left, y, w, h);
        return std::nullopt;
    };
    const auto column = [&](int x) -> std::optional<QRect> {
        if (!fitsX(x, w, bounds))
            return std::nullopt;
        const int wished = preferBelow ? g.top() + g.height() - h : g.top();
        const QRect r(x, clampInto(wished, bounds.top(), by - h), w, h);
        if (clear(r))
            return r;
        const int below = avoidA.top() + avoidA.height() + nearMargin;
        const int above = avoidA.top() - nearMargin - h;
        // The pill was aligned to the anchor's bottom when below is preferred, so the shorter way
        // past the obstacle is tried as upward first, and downward first otherwise.
        const int first = preferBelow ? above : below;
        const int second = preferBelow ? below : above;
        if (fitsY(first, h, bounds))
            return QRect(x, first, w, h);
        if (fitsY(second, h, bounds))
            return QRect(x, second, w, h);
        return std::nullopt;
    };

    const int aboveY = g.top() - nearMargin - h;
    const int belowY = g.top() + g.height() + nearMargin;
    const int rows[2] = {preferBelow ? belowY : aboveY, preferBelow ? aboveY : belowY};
    for (const int y : rows)
        if (const std::optional<QRect> r = row(y))
            return r;
    for (const int x : {g.left() + g.width() + nearMargin, g.left() - nearMargin - w})
        if (const std::optional<QRect> r = column(x))
            return r;

    // An anchor wholly outside the bounds has no visible part, so the bounds themselves stand in
    // for it.
    QRect inside = anchor.intersected(bounds);
    if (inside.isEmpty())
        inside = bounds;
    int x = clampInto(inside.left() + innerMargin, bounds.left(), bx - w);
    const int wishedY = preferBelow ? inside.top() + inside.height() - innerMargin - h : inside.top() + innerMargin;
    const int y = clampInto(wishedY, bounds.top(), by - h);
    // The second avoided area counts only for this inside spot. The check for the first area comes
    // afterwards, so its shift has the last word on x.
    if (!avoidB.isEmpty()
        && QRect(x, y, w, h).intersects(avoidB.adjusted(-innerMargin, -innerMargin, innerMargin, innerMargin)))
        x = clampInto(avoidB.left() + avoidB.width() + innerMargin, bounds.left(), bx - w);
    if (!clear(QRect(x, y, w, h)) && avoidA.left() + avoidA.width() + nearMargin + w <= bx)
        x = avoidA.left() + avoidA.width() + nearMargin;
    return QRect(x, y, w, h);
}

// Expects an image that already includes the shadow margin on every side.
void PinPill::paint(QImage& image, const QString& text, double s, const Look& look)
{
    const int m = shadowMargin(s);
    const QRect body = image.rect().adjusted(m, m, -m, -m);
    const double r = std::min(std::max(look.radius, 0.0) * s, body.height() / 2.0);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setPen(Qt::NoPen);
    // The downward offset plus the widest ring must stay within the margin. At scale 1 the margin
    // is 6, the offset 1 and the rings 5, so the shadow just reaches the lower edge.
    const int c = std::min(std::max(1, roundAway(s)), m - 1);
    const int rings = std::max(1, m - c);
    // Rings go from the widest and faintest inward. Source mode makes each one replace what lies
    // under it, so the alphas don't add up; at scale 1 they rise from about 1.6 to about 39 before
    // rounding.
    for (int k = 0; k < rings; ++k) {
        const int n = rings - k;
        const double share = double(k + 1) / (rings + 1);
        painter.setBrush(QColor(0, 0, 0, roundAway(56 * share * share)));
        painter.drawRoundedRect(QRectF(body.translated(0, c).adjusted(-n, -n, n, n)), n + r, n + r);
    }
    QColor accent = look.accent.isValid() ? look.accent : QColor(15, 108, 189);
    accent.setAlpha(255);
    painter.setBrush(accent);
    painter.drawRoundedRect(QRectF(body), r, r);

    // The translucent border and the text edges must blend with the body; in Source mode they
    // would cut its opacity.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int w = std::max(1, roundAway(s));
    painter.setPen(QPen(QColor(255, 255, 255, 36), w, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen width keeps the whole stroke inside the body.
    const double half = w / 2.0;
    painter.drawRoundedRect(
        QRectF(body).adjusted(half, half, -half, -half), std::max(0.0, r - half), std::max(0.0, r - half));
    painter.setPen(Qt::white);
    painter.setFont(pillFont(s));
    painter.drawText(body, Qt::AlignCenter, text);
}

// Keeps the current window if owner and topmost state both match. Otherwise the new one starts
// hidden with no picture, so callers must paint and show it again.
void PinPill::makeWindow(std::uint32_t owner, bool topmost)
{
    if (surface_ && owner_ == owner && topmost_ == topmost)
        return;
    surface_.reset();
    visible_ = false;
    owner_ = owner;
    topmost_ = topmost;
    qx::platform::surface::Options options;
    options.inputTransparent = true;
    options.topmost = topmost;
    options.className = className;
    surface_ = std::make_unique<qx::platform::surface::Surface>(options);
    surface_->setTitle(QCoreApplication::translate("qx::capture::PinPill", "Quillet 贴图提示"));
    // A new window has nothing painted yet.
    buffer_ = QImage();
}

void PinPill::show(std::uint32_t owner, bool topmost, const QString& text, const QRect& rect, double scale,
    const Look& look, int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    if (owner == 0 || text.isEmpty() || rect.isEmpty() || alpha == 0) {
        hide();
        return;
    }
    // This has to precede the repaint test, because a replaced window clears the buffer that the
    // test looks at.
    makeWindow(owner, topmost);
    const int m = shadowMargin(scale);
    const QRect outer = rect.adjusted(-m, -m, m, m);
    const QColor accent = look.accent.isValid() ? look.accent : QColor(15, 108, 189);
    const double radius = look.radius > 0 ? look.radius : 0.0;
    const bool repaint = buffer_.isNull() || buffer_.size() != outer.size() || text != text_
        || std::abs(scale - scale_) > 1e-6 || accent != accent_ || radius != radius_;
    if (repaint) {
        buffer_ = QImage(outer.size(), QImage::Format_ARGB32_Premultiplied);
        paint(buffer_, text, scale, Look{accent, radius});
        ++paintCount_;
        text_ = text;
        scale_ = scale;
        accent_ = accent;
        radius_ = radius;
    }
    const bool moved = outer.topLeft() != outer_.topLeft();
    anchor_ = rect;
    outer_ = outer;
    // Geometry is stored before this point because the update reads it. A pill that was hidden and
    // returns unchanged gets its cached picture again without painting.
    if (repaint || alpha != alpha_ || !visible_) {
        alpha_ = alpha;
        update();
        if (!visible_) {
            visible_ = true;
            surface_->show();
        }
    } else if (moved) {
        surface_->setGeometry(outer_);
    }
    keepWithPin();
}

void PinPill::keepWithPin()
{
    // Beside a pin that is not topmost the pill stays just above it, so the
    // windows over the pin cover it as well.
    if (!topmost_ && visible_)
        surface_->stackJustAbove(owner_);
}

void PinPill::update()
{
    surface_->setGeometry(outer_);
    surface_->setPicture(withConstantAlpha(buffer_, alpha_));
}

// Sends the cached picture again at the new opacity without repainting; zero hides the pill.
void PinPill::fade(int alpha)
{
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == 0) {
        hide();
        return;
    }
    if (isShown() && !buffer_.isNull() && alpha != alpha_) {
        alpha_ = alpha;
        update();
    }
}

// The painted buffer and its text are kept, so the same pill can return without a repaint.
void PinPill::hide()
{
    anchor_ = QRect();
    alpha_ = 0;
    if (surface_ && visible_)
        surface_->hide();
    visible_ = false;
}

void PinPill::setTopmost(std::uint32_t owner, bool topmost)
{
    if (!surface_ || (owner_ == owner && topmost_ == topmost))
        return;
    // Read before the window is replaced, which resets the flag. The text, scale, look, outer
    // rectangle and opacity survive, and they are enough to rebuild a shown pill here; a hidden
    // one is repainted at its next showing.
    const bool wasShown = visible_;
    makeWindow(owner, topmost);
    if (wasShown && !text_.isEmpty()) {
        buffer_ = QImage(outer_.size(), QImage::Format_ARGB32_Premultiplied);
        paint(buffer_, text_, scale_, Look{accent_, radius_});
        const int alpha = alpha_;
        alpha_ = alpha;
        update();
        visible_ = true;
        surface_->show();
        keepWithPin();
    }
}

std::uint32_t PinPill::nativeId() const
{
    return surface_ ? surface_->nativeId() : 0;
}

} // namespace qx::capture
