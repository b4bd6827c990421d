/*
 * Runs one picture pinned to the desktop in a window of its own. The constructor wires the
 * surface's events to the pin's handlers; changes of zoom, frame or picture end in redraw, which
 * composes shadow, picture, buttons and frame into one image and passes on to present for
 * geometry, opacity, visibility and the owner's change hook. position_ is the picture's top left
 * on the desktop, and the window rectangle is derived from it by adding border and shadow.
 * surface_ is null if creation failed or the pin was closed, and redraw and present then do
 * nothing.
 */
#include "capture/pins/pin_window.h"

#include "capture/pins/pin_window_drawing.h"

#include "capture/util/capture_geometry.h"
#include "capture/util/capture_util.h"
#include "qx/platform/screen.h"
#include "qx/platform/surface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QKeySequence>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

namespace ps = qx::platform::screen;
namespace psf = qx::platform::surface;

constexpr QRgb defaultAccent = 0xff0f6cbd; // RGB(15, 108, 189)

// Q_DECLARE_TR_FUNCTIONS adds a static tr() with this context, so texts can be translated without
// a QObject.
struct Text {
    Q_DECLARE_TR_FUNCTIONS(qx::capture::PinWindow)
};

QRect toQRect(const ps::Rect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// The work area of the monitor nearest to the point; a 1920 x 1080 desktop without monitors.
QRect workAreaNear(QPoint point)
{
    const std::vector<ps::Monitor> monitors = ps::monitors();
    const int index = ps::monitorAt(monitors, point.x(), point.y(), ps::Fallback::Nearest);
    if (index < 0)
        return QRect(0, 0, 1920, 1080);
    return toQRect(monitors[std::size_t(index)].workArea);
}

// Raises every alpha below the floor to it; the colour bytes stay, so a premultiplied pixel stays valid.
void raiseAlpha(QImage& surface, const QRect& area, int floor)
{
    // The area must lie within the image, because rows and columns are indexed unchecked; redraw()
    // intersects it first. An empty area runs no loop.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(surface.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(row[x]) < floor)
                row[x] = (row[x] & 0x00ffffffu) | (QRgb(floor) << 24);
        }
    }
}

} // namespace

// Puts a picture with transparency on a plain ground that contrasts with its visible parts; a null
// picture or one without an alpha channel comes back unchanged.
QImage flattenOnContrast(const QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture;
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The step thins out the samples of large pictures: 1024 x 1024 pixels give k = 4, so 256 x
    // 256 of them are read.
    const int k = std::max(1, int(std::sqrt(double(source.width()) * source.height() / 65536.0)));
    qint64 alphaSum = 0;
    qint64 lumaSum = 0;
    for (int y = 0; y < source.height(); y += k) {
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); x += k) {
            alphaSum += qAlpha(row[x]);
            lumaSum += (11 * qRed(row[x]) + 16 * qGreen(row[x]) + 5 * qBlue(row[x])) >> 5;
        }
    }
    // The colours are premultiplied, so dividing by the alpha sum gives the mean brightness of
    // what is visible: half transparent white has luma 128 and alpha 128, which makes 255 and a
    // dark ground. If the samples are fully transparent the ground is white.
    const bool dark = alphaSum != 0 && lumaSum * 255 / alphaSum > 160;
    QImage result(source.size(), QImage::Format_RGB32);
    result.fill(dark ? qRgb(32, 32, 32) : qRgb(255, 255, 255));
    QPainter painter(&result);
    painter.drawImage(0, 0, source);
    return result;
}

// Maps the stored word to a code by exact comparison; 0 covers every other text, the empty one
// included.
int pinDoubleClickAction(const QString& text)
{
    if (text == QLatin1String("close"))
        return 1;
    if (text == QLatin1String("collapse"))
        return 2;
    if (text == QLatin1String("none"))
        return 3;
    return 0;
}

PinWindow::PinWindow(const QImage& picture, QPoint position, Callbacks callbacks, std::optional<QPoint> anchor,
    bool framedWish, std::optional<KeptLook> kept)
    : callbacks_(std::move(callbacks))
    , picture_(dropOpaqueAlpha(picture))
    , pictureSize_(picture_.size())
    , position_(position)
    , keys_(CaptureKeys::defaults())
    , alive_(std::make_shared<bool>(true))
{
    clock_.start();
    // At 40 ms a tick, the 240 ms fade of fadedAlpha() gets about six steps.
    pillTimer_.setInterval(40);
    pillTimer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&pillTimer_, &QTimer::timeout, [this] { tickPills(); });
    // A kept pin gets its frame as wished. A new picture with an alpha channel starts without one,
    // and the wish waits in frameWhenOpaque_ until setFramed() clears it.
    framed_ = framedWish && (kept || !picture_.hasAlphaChannel());
    frameWhenOpaque_ = framedWish && !framed_;
    if (kept) {
        // fitZoom_ has to be set first, because minimumZoom() reads it for the clamp of zoom_.
        fitZoom_ = std::clamp(kept->fitZoom, 0.01, 1.0);
        zoom_ = std::clamp(kept->zoom, minimumZoom(), maximumZoom());
        opacity_ = std::clamp(kept->opacity, 0.1, 1.0);
        topmost_ = kept->topmost;
        // A restored pin stays hidden until setShown(true).
        shown_ = false;
    } else if (anchor) {
        // The picture is fitted to the work area around the anchor. fitZoom_ keeps that scale, and
        // minimumZoom() never rises above it, so zooming out can get back to it.
        const QRect area = workAreaNear(*anchor);
        fitZoom_ = zoom_ = fitScale(pictureSize_, area.size());
        position_ = zoomAbout(position_, pictureSize_, zoom_, *anchor, area);
    }
    if (picture_.isNull())
        return;

    // The handlers hold a bare this, so the surface must not call them after the pin's end: the
    // destructor resets it, and onNativeGone() detaches it before its delayed deletion.
    psf::InteractiveSurface::Handlers handlers;
    handlers.press = [this](const psf::InteractiveSurface::Pointer& p) { onPress(p.global, p.button); };
    handlers.release = [this](const psf::InteractiveSurface::Pointer& p) { onRelease(p.global, p.button); };
    handlers.doubleClick = [this](const psf::InteractiveSurface::Pointer& p) {
        if (p.button == Qt::LeftButton)
            onDoubleClick(p.global);
    };
    handlers.move = [this](const psf::InteractiveSurface::Pointer& p) { onMove(p.global); };
    handlers.wheel
        = [this](int delta, QPoint point, Qt::KeyboardModifiers modifiers) { onWheel(delta, point, modifiers); };
    handlers.keyDown = [this](const psf::InteractiveSurface::Key& key) { onKey(key.key, key.modifiers, key.text); };
    // The text cursor depends on Alt.
    handlers.keyUp = [this](const psf::InteractiveSurface::Key& key) {
        if (key.key == Qt::Key_Alt)
            refreshCursor();
    };
    handlers.leave = [this] { onLeave(); };
    handlers.activated = [this](bool active, bool otherIsOurs) {
        if (callbacks_.activated)
            callbacks_.activated(this, active, otherIsOurs);
    };
    // Where a window manager moved the window the pin stands now.
    handlers.moved = [this](QPoint topLeft) {
        // Only the difference to the expected corner is added: a window expected at (90, 90) and
        // reported at (120, 90) moves position_ 30 to the right. present() isn't needed, as the
        // window already stands there.
        position_ += topLeft - windowRect().topLeft();
        layoutPills();
        notifyChanged();
    };
    handlers.dpiChanged = [this](int dpi) {
        // Values below 96 count as 96. The border and shadow depend on the scale, so
        // computeFrame() must run before redraw() lays out the window.
        dpi_ = std::max(96, dpi);
        computeFrame();
        redraw();
    };
    auto surface = std::make_unique<psf::InteractiveSurface>(
        psf::InteractiveSurface::Options{className, Text::tr("Quillet 贴图"), topmost_, true, true},
        std::move(handlers));
    if (!surface->create()) {
        qWarning().noquote() << "Screen capture: no pin window, error" << 1400;
        return;
    }
    // Stored only after create() succeeded, so a set surface_ means there is a window.
    surface_ = std::move(surface);
    dpi_ = std::max(96, surface_->dpi());
    computeFrame();
    redraw();
    // applyVisibility() shows with false; a new pin also needs this call, the one takeFocus()
    // makes, to get the focus.
    if (!kept)
        surface_->show(true);
}

PinWindow::~PinWindow()
{
    *alive_ = false;
    pillTimer_.stop();
    // The scan and the encode job are only flagged to stop; nothing here waits for them.
    if (scanCancel_)
        scanCancel_->store(true);
    if (encodeJob_)
        encodeJob_->cancelled.exchange(true);
    // Dropped by its owner: no hook is called, the kept record stays.
    surface_.reset();
}

std::uint32_t PinWindow::nativeId() const
{
    return surface_ ? surface_->nativeId() : 0;
}

void PinWindow::close()
{
    // onNativeGone() empties surface_, so a second close() does nothing and the hooks run once.
    if (surface_)
        onNativeGone();
}

void PinWindow::takeFocus()
{
    if (surface_ && isVisible())
        surface_->show(true);
}

void PinWindow::onNativeGone()
{
    *alive_ = false;
    // The window may be inside one of its own event handlers: it goes once they return.
    std::shared_ptr<psf::InteractiveSurface> gone(surface_.release());
    gone->detach();
    gone->grabMouse(false);
    gone->hide();
    pillTimer_.stop();
    hintPill_.hide();
    statusPill_.hide();
    if (scanCancel_)
        scanCancel_->store(true);
    scanCancel_.reset();
    if (encodeJob_)
        encodeJob_->cancelled.exchange(true);
    encodeJob_.reset();
    // The empty lambda carries a shared reference to the window; the event loop drops it later,
    // and the window is deleted then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [gone] {}, Qt::QueuedConnection);
    dragging_ = false;
    // closing runs while the picture is still in memory and closed after it was released, so an
    // owner that needs the pixels must take them in closing.
    if (callbacks_.closing)
        callbacks_.closing(this);
    picture_ = QImage();
    scaledCache_ = QImage();
    collapsedPicture_ = QImage();
    png_.clear();
    if (callbacks_.closed)
        callbacks_.closed(this);
}

// The picture's place on the desktop without border or shadow. A collapsed pin shows its small
// picture at its own size, whatever zoom_ is.
QRect PinWindow::pictureRect() const
{
    if (form_ != 0)
        return QRect(position_, collapsedPicture_.size());
    return QRect(position_, scaledSize(pictureSize_, zoom_));
}

QRect PinWindow::windowRect() const
{
    return pinOuterRect(pictureRect(), {borderWidth_, shadowMargin_});
}

// A collapsed pin is framed even when framed_ is false. windowRect() and redraw() use the stored
// sizes, so a change of scale, framing or form needs this call before them.
void PinWindow::computeFrame()
{
    const PinFrame frame = pinFrameSizes(scale(), framed_ || form_ != 0);
    borderWidth_ = frame.border;
    shadowMargin_ = frame.shadow;
}

double PinWindow::minimumZoom() const
{
    return std::min(fitZoom_, zoomTable().first());
}

double PinWindow::maximumZoom() const
{
    return qx::capture::maxZoom(pictureSize_, zoomPixelBudget);
}

int PinWindow::minimumAlpha() const
{
    // The smallest pixel alpha that is still at least 1 after the window's opacity: at 0.3 it is
    // 4, since 4 x 0.3 = 1.2, while 3 would give 0.9.
    return std::clamp(int(std::ceil(1.0 / opacity_)), 1, 255);
}

QRect PinWindow::closeButtonRect() const
{
    const QRect r = pictureRect();
    const int a = roundAway(24 * scale());
    const int i = roundAway(8 * scale());
    // The button appears only near a corner of an expanded pin that can be reached, and only if
    // the picture is three buttons wide and high: 72 pixels at scale 1. An empty rectangle means
    // no button.
    if (form_ != 0 || pickMode_ || selecting_ || corner_ == 0 || !isReachable() || r.width() < 3 * a
        || r.height() < 3 * a)
        return {};
    // Corners are numbered 1 top left, 2 top right, 3 bottom left and 4 bottom right, as in
    // gripCorner().
    const int x = (corner_ == 1 || corner_ == 3) ? r.left() + i : r.left() + r.width() - i - a;
    const int y = (corner_ == 1 || corner_ == 2) ? r.top() + i : r.top() + r.height() - i - a;
    return QRect(x, y, a, a);
}

QRect PinWindow::menuButtonRect() const
{
    const QRect close = closeButtonRect();
    const int a = roundAway(24 * scale());
    // The menu button sits beside the close button and needs it, a menu hook and room for five
    // button widths, 120 pixels at scale 1.
    if (!callbacks_.menu || close.isEmpty() || pictureRect().width() < 5 * a)
        return {};
    // Shifted towards the middle of the picture, by 28 pixels at scale 1.
    const int shift = roundAway(4 * scale()) + a;
    return close.translated((corner_ == 1 || corner_ == 3) ? shift : -shift, 0);
}

int PinWindow::gripCorner(QPoint p) const
{
    const QRect r = pictureRect();
    if (r.isEmpty())
        return 0;
    const int grip = std::max(4, roundAway(10 * scale()));
    // The reach is at most a third of each side, so the corners of a small pin don't run into each
    // other: 10 pixels at scale 1, but 4 on a picture 12 pixels wide.
    const int g = std::max(1, std::min({grip, r.width() / 3, r.height() / 3}));
    // QRect::right() is the last pixel inside; the grip is centred on the edge after it.
    const int right = r.right() + 1;
    const int bottom = r.bottom() + 1;
    const auto near = [g](int a, int b) { return std::abs(a - b) <= g; };
    if (near(p.x(), r.left()) && near(p.y(), r.top()))
        return 1;
    if (near(p.x(), right) && near(p.y(), r.top()))
        return 2;
    if (near(p.x(), r.left()) && near(p.y(), bottom))
        return 3;
    if (near(p.x(), right) && near(p.y(), bottom))
        return 4;
    return 0;
}

void PinWindow::redraw()
{
    if (!surface_ || shownPicture().isNull())
        return;
    const QRect outer = windowRect();
    QImage surface(outer.size(), QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::transparent);
    pinShadow({borderWidth_, shadowMargin_}, surface);

    const int inset = borderWidth_ + shadowMargin_;
    const QSize content = pictureRect().size();
    const QImage* shown = &picture_;
    if (form_ != 0) {
        scaledCache_ = QImage();
        shown = &collapsedPicture_;
    } else if (std::abs(zoom_ - 1.0) < 1e-9) {
        scaledCache_ = QImage();
    } else {
        // The cache is checked by size alone, so whoever changes picture_ without changing its
        // size must clear scaledCache_, as flip() does.
        if (scaledCache_.size() != content) {
            // Whole enlargements such as 200% repeat the pixels and stay crisp; other scales are
            // smoothed.
            const bool whole = zoom_ > 1.0 && std::abs(zoom_ - std::round(zoom_)) < 1e-9;
            scaledCache_
                = picture_
                      .scaled(content, Qt::IgnoreAspectRatio, whole ? Qt::FastTransformation : Qt::SmoothTransformation)
                      .convertToFormat(picture_.format());
        }
        shown = &scaledCache_;
    }
    {
        QPainter painter(&surface);
        // Source mode replaces what lies below, alpha included; blending would let anything
        // already painted there show through transparent parts.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(inset, inset, *shown);
    }
    // Intersected because raiseAlpha() doesn't check its bounds. A picture without alpha is raised
    // to 255 throughout.
    const QRect area = QRect(QPoint(inset, inset), content).intersected(surface.rect());
    // Transparent parts keep an alpha of at least 1 after the constant opacity, so they still take the mouse.
    raiseAlpha(surface, area, shown->hasAlphaChannel() ? minimumAlpha() : 255);
    paintSelection(surface);

    const QPoint origin = outer.topLeft();
    const double s = scale();
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const QRect close = closeButtonRect(); !close.isEmpty()) {
        const QRectF r = QRectF(close.translated(-origin));
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            closeHover_ ? (closePressed_ ? QColor(163, 35, 23) : QColor(196, 43, 28)) : QColor(0, 0, 0, 150));
        painter.drawEllipse(r);
        QPen pen(Qt::white, 1.5 * s, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin);
        painter.setPen(pen);
        const QPointF c = r.center();
        const double d = 14 * 0.28125 * s;
        painter.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
        painter.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
    }
    if (const QRect menu = menuButtonRect(); !menu.isEmpty()) {
        const QRectF r = QRectF(menu.translated(-origin));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, menuHover_ ? (menuPressed_ ? 240 : 215) : 150));
        painter.drawEllipse(r);
        painter.setBrush(Qt::white);
        const QPointF c = r.center();
        for (const double dx : {-16 * 0.265625 * s, 0.0, 16 * 0.265625 * s})
            painter.drawEllipse(c + QPointF(dx, 0), s, s);
    }
    // This painter has to end first, since paintFrame() opens its own on the same image and Qt
    // allows only one at a time.
    painter.end();
    paintFrame(surface);
    surface_->setPicture(surface);
    present();
}

void PinWindow::paintFrame(QImage& surface) const
{
    if (borderWidth_ <= 0)
        return;
    const QRect border(
        shadowMargin_, shadowMargin_, surface.width() - 2 * shadowMargin_, surface.height() - 2 * shadowMargin_);
    // Limited to the frame's own size, so the bars don't reach past it on a tiny pin.
    const int g = std::min({borderWidth_, border.width(), border.height()});
    const bool dark = callbacks_.darkLook && callbacks_.darkLook();
    QColor colour;
    // While Ctrl makes a click-through pin reachable, the frame turns to a stronger grey, whatever
    // colour the owner wants.
    if (ctrlReach_) {
        colour = dark ? QColor(168, 168, 168) : QColor(112, 112, 112);
    } else {
        const QColor wanted = callbacks_.frameColor ? callbacks_.frameColor() : QColor();
        // Rebuilt from red, green and blue alone: the alpha of the wanted colour is dropped, as
        // Source mode would otherwise make the frame see-through.
        colour = wanted.isValid() ? QColor(wanted.red(), wanted.green(), wanted.blue())
                                  : (dark ? QColor(106, 106, 106) : QColor(180, 180, 180));
    }
    QPainter painter(&surface);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(border.left(), border.top(), border.width(), g), colour);
    painter.fillRect(QRect(border.left(), border.bottom() - g + 1, border.width(), g), colour);
    // The side bars start below the top bar and end above the bottom one, so the four don't
    // overlap.
    painter.fillRect(QRect(border.left(), border.top() + g, g, border.height() - 2 * g), colour);
    painter.fillRect(QRect(border.right() - g + 1, border.top() + g, g, border.height() - 2 * g), colour);
}

void PinWindow::redrawFrame()
{
    // The frame is part of the one surface picture, so the whole picture is painted again.
    redraw();
}

// Enough by itself when only the position or opacity changed, as the pixels set by the last
// redraw() stay.
void PinWindow::present()
{
    if (!surface_)
        return;
    surface_->setGeometry(windowRect());
    surface_->setOpacity(opacity_);
    applyVisibility();
    notifyChanged();
}

void PinWindow::notifyChanged()
{
    if (callbacks_.changed)
        callbacks_.changed(this);
}

void PinWindow::applyVisibility()
{
    if (!surface_)
        return;
    // Three independent reasons to hide are combined, so lifting one, say the group's, doesn't
    // bring back a pin that is hidden by another.
    const bool visible = shown_ && !allHidden_ && !groupHidden_;
    // Acts only on a real change, and shows with false, so a pin coming back doesn't claim the
    // focus.
    if (visible && !surface_->isVisible())
        surface_->show(false);
    else if (!visible && surface_->isVisible())
        surface_->hide();
    layoutPills();
}

void PinWindow::setShown(bool shown)
{
    shown_ = shown;
    applyVisibility();
}

void PinWindow::setAllHidden(bool hidden)
{
    allHidden_ = hidden;
    applyVisibility();
}

void PinWindow::setGroupHidden(bool hidden)
{
    groupHidden_ = hidden;
    applyVisibility();
}

void PinWindow::setTopmost(bool topmost)
{
    topmost_ = topmost;
    if (surface_)
        surface_->setTopmost(topmost);
    notifyChanged();
}

void PinWindow::applyInputShape()
{
    // Ctrl suspends click-through without clearing clickThrough_, so releasing it restores the
    // former state.
    if (surface_)
        surface_->setInputTransparent(clickThrough_ && !ctrlReach_);
}

void PinWindow::setClickThrough(bool clickThrough)
{
    const bool reachBefore = ctrlReach_;
    clickThrough_ = clickThrough;
    // Without click-through there is nothing for Ctrl to suspend; the frame is repainted below if
    // it had the stronger grey.
    if (!clickThrough)
        ctrlReach_ = false;
    applyInputShape();
    if (ctrlReach_ != reachBefore)
        redrawFrame();
    notifyChanged();
}

bool PinWindow::updateCtrlReach(bool ctrlDown, QPoint cursor, bool busy)
{
    if (!surface_ || !clickThrough_)
        return false;
    // A running drag counts as busy, along with the caller's own reason.
    const bool passes = pinClickThrough(true, ctrlDown, pictureRect().contains(cursor), busy || dragging_);
    // Returns early when nothing changes, so frequent calls don't repaint; true tells the caller
    // that the reach switched.
    if (passes == !ctrlReach_)
        return false;
    ctrlReach_ = !passes;
    qInfo().noquote() << "Screen capture: click-through pin" << (passes ? "click-through again" : "reachable (Ctrl)");
    applyInputShape();
    redrawFrame();
    return true;
}

void PinWindow::setFramed(bool framed)
{
    // An explicit choice overrides the wish held back by the constructor, even if the frame stays
    // as it is.
    frameWhenOpaque_ = false;
    if (framed == framed_)
        return;
    framed_ = framed;
    computeFrame();
    redraw();
}

void PinWindow::showHint(const QString& text, bool sticky, int durationMs, bool failure)
{
    hintText_ = text;
    hintSticky_ = sticky && !text.isEmpty();
    hintFailure_ = failure;
    hintDuration_ = durationMs;
    // The start is never 0 for a real text, because 0 marks that no hint is running; the added
    // millisecond is matched in hintAlpha(). An empty text clears the hint and can't be sticky.
    hintStart_ = text.isEmpty() ? 0 : std::max<qint64>(1, clock_.elapsed() + 1);
    layoutPills();
}

int PinWindow::fadedAlpha(qint64 elapsed, int holdMs)
{
    // Opaque for the hold time, then a 240 ms fade.
    if (elapsed < holdMs)
        return 255;
    // With a hold of 900 ms, 1020 ms elapsed gives (900 - 1020 + 240) * 255 / 240 = 127.
    if (elapsed < holdMs + 240)
        return int((holdMs - elapsed + 240) * 255 / 240);
    return 0;
}

int PinWindow::hintAlpha() const
{
    if (hintText_.isEmpty() || hintStart_ == 0)
        return 0;
    return hintSticky_ ? 255 : fadedAlpha(clock_.elapsed() + 1 - hintStart_, hintDuration_);
}

void PinWindow::setStatus(int kind)
{
    // Kind 0 clears the status; other kinds restart the clock, even when the kind stays the same.
    statusKind_ = kind;
    statusStart_ = kind == 0 ? 0 : std::max<qint64>(1, clock_.elapsed() + 1);
    layoutPills();
}

int PinWindow::statusHoldMs() const
{
    switch (statusKind_) {
    case 1:
    case 7:
        return 1600;
    case 4:
        return 1800;
    case 5:
    case 6:
        return 1500;
    default:
        return 2200;
    }
}

int PinWindow::statusAlpha() const
{
    if (statusKind_ == 0 || statusStart_ == 0)
        return 0;
    // Kind 2, recognition under way, has no known end, so it stays opaque until another status
    // replaces it.
    return statusKind_ == 2 ? 255 : fadedAlpha(clock_.elapsed() + 1 - statusStart_, statusHoldMs());
}

QString PinWindow::statusText() const
{
    if (statusAlpha() == 0)
        return {};
    switch (statusKind_) {
    case 1:
        return Text::tr("已识别文字，可拖选");
    case 2:
        return Text::tr("识别文字中…");
    case 3:
        return Text::tr("拖选文字 · Esc 退出");
    case 4: {
        // The text names the copy key as currently set, and points to the right button if that
        // action has no key.
        const QKeyCombination key = keys_[std::size_t(KeyAction::PinCopy)];
        return CaptureKeys::isNone(key)
            ? Text::tr("右键复制选中文字")
            : Text::tr("%1 复制文字").arg(QKeySequence(key).toString(QKeySequence::NativeText));
    }
    case 5:
        return pickMode_ ? Text::tr("已复制文字 · Esc 退出") : Text::tr("已复制选中文字");
    case 6:
        return Text::tr("已复制全部文字");
    case 7:
        return Text::tr("图片里没有找到文字");
    default:
        return {};
    }
}

void PinWindow::clearReadStatus()
{
    // Only the notice of finished recognition is dropped; other statuses run their time.
    if (statusKind_ == 1)
        setStatus(0);
}

void PinWindow::showCopiedAll()
{
    if (form_ == 0)
        setStatus(6);
}

void PinWindow::refreshLook()
{
    redrawFrame();
}

void PinWindow::setZoom(double zoom, QPoint anchor)
{
    if (form_ != 0)
        return;
    const double z = std::clamp(zoom, minimumZoom(), maximumZoom());
    clearReadStatus();
    // An unchanged zoom, for instance at a limit, leaves the position alone but still shows the
    // percentage below.
    if (std::abs(z - zoom_) >= 1e-9) {
        position_ = zoomPoint(position_, anchor, zoom_, z);
        zoom_ = z;
    }
    showHint(QStringLiteral("%1%").arg(std::lround(z * 100)), false, 900);
    redraw();
}

void PinWindow::stepZoomBy(int steps, QPoint anchor)
{
    setZoom(qx::capture::stepZoom(zoom_, steps, maximumZoom(), minimumZoom()), anchor);
}

void PinWindow::stepOpacityBy(int steps)
{
    const int floorBefore = minimumAlpha();
    opacity_ = qx::capture::stepOpacity(opacity_, steps);
    // Only a picture with alpha has the floor of minimumAlpha() in its pixels. From 0.6 to 0.5 the
    // floor stays 2 and present() will do; from 0.5 to 0.4 it becomes 3 and the picture must be
    // composed again.
    if (picture_.hasAlphaChannel() && minimumAlpha() != floorBefore)
        redraw();
    else
        present();
    if (form_ == 0)
        showHint(Text::tr("透明度 %1%").arg(std::lround(opacity_ * 100)), false, 900);
}

void PinWindow::rotate(bool clockwise)
{
    if (form_ != 0 || !surface_ || picture_.isNull())
        return;
    // Must come before the picture turns, as text places are in its old pixels; autoScan() runs
    // last, on the new picture.
    dropTextState();
    const QRect before = pictureRect();
    const QImage::Format format = picture_.format();
    // transformed() may return another format, so the former one is restored.
    picture_ = picture_.transformed(QTransform().rotate(clockwise ? 90 : -90), Qt::FastTransformation)
                   .convertToFormat(format);
    pictureSize_ = picture_.size();
    // A square picture keeps its size when turned, and the size check in redraw() would then reuse
    // the old scaled copy.
    scaledCache_ = QImage();
    const QSize after = scaledSize(pictureSize_, zoom_);
    // The centre stays put: 400 x 200 at (100, 100) becomes 200 x 400 at (200, 0).
    position_ = QPoint(
        before.left() + (before.width() - after.width()) / 2, before.top() + (before.height() - after.height()) / 2);
    project_.clear();
    dropTranslation();
    redraw();
    autoScan();
}

void PinWindow::flip(bool horizontal)
{
    if (form_ != 0 || !surface_ || picture_.isNull())
        return;
    dropTextState();
    // Mirrors along exactly one axis. The size stays the same, so the position holds but the
    // scaled copy must be cleared.
    picture_ = picture_.mirrored(horizontal, !horizontal);
    scaledCache_ = QImage();
    project_.clear();
    dropTranslation();
    redraw();
    autoScan();
}

void PinWindow::moveTo(QPoint position)
{
    if (position == position_)
        return;
    position_ = position;
    present();
}

// Scales the pin with the dragged corner under the cursor and the opposite corner fixed, measured
// from the rectangle at the start of the drag, so rounding doesn't add up from move to move.
void PinWindow::resizeTo(QPoint c)
{
    const QRect start = resizeStart_;
    const bool left = resizeCorner_ == 1 || resizeCorner_ == 3;
    const bool top = resizeCorner_ == 1 || resizeCorner_ == 2;
    const int fixedX = left ? start.right() + 1 : start.left();
    const int fixedY = top ? start.bottom() + 1 : start.top();
    const double rx = double(left ? fixedX - c.x() : c.x() - fixedX) / std::max(1, pictureSize_.width());
    const double ry = double(top ? fixedY - c.y() : c.y() - fixedY) / std::max(1, pictureSize_.height());
    // The larger ratio wins, which keeps the aspect: a 400 x 200 picture pulled to 400 x 150 gives
    // 1 and 0.75, so the zoom is 1. A cursor beyond the fixed corner gives negative ratios, which
    // the clamp lifts to the minimum.
    const double z = std::clamp(std::max(rx, ry), minimumZoom(), maximumZoom());
    const QSize size(
        std::max(1, roundAway(pictureSize_.width() * z)), std::max(1, roundAway(pictureSize_.height() * z)));
    // Computed from the rounded size, so the fixed corner doesn't jitter by a pixel when the left
    // or top side is dragged.
    const QPoint p(left ? fixedX - size.width() : fixedX, top ? fixedY - size.height() : fixedY);
    if (p != position_ || std::abs(z - zoom_) > 1e-9) {
        position_ = p;
        zoom_ = z;
        redraw();
    }
}

} // namespace qx::capture
