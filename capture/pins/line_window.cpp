/*
 * Keeps the row of hung cards and runs the strip window's slides and card animations. setItems()
 * merges the host's list into entries_, setSlotTargets() gives the cards their places,
 * requestThumbs() has workers decode their pictures, and render() paints the result. Animations
 * are start stamps on one clock: setters stamp them, startFrames() runs the frame timer, and
 * frameTick() repaints until animating() says no, then settles the row or, after a slide up, hides
 * the window. place() has to supply a monitor before setShown(true), as an empty rectangle gets no
 * surface.
 */
#include "capture/pins/line_window.h"

#include "capture/pins/line_geometry.h"
#include "capture/pins/line_peek.h"
#include "capture/settings/clipboard_pictures.h"
#include "qx/platform/surface.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtDebug>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>

namespace qx::captureplugin {

namespace psf = platform::surface;

namespace {

int rounded(double value)
{
    return int(std::lround(value));
}

// The tolerance is relative, so it shrinks to nothing around zero: 0 and 1e-13 count as different.
// Callers comparing values that may be zero shift both by 1 first.
bool nearlyEqual(double a, double b)
{
    return std::abs(a - b) <= 1e-12 * std::max(std::abs(a), std::abs(b));
}

// A cubic Bézier easing from (0, 0) to (1, 1) with control points p1 and p2.
double bezier(double x1, double y1, double x2, double y2, double x)
{
    const auto at = [](double a, double b, double t) {
        return 3 * a * t * (1 - t) * (1 - t) + 3 * b * t * t * (1 - t) + t * t * t;
    };
    // The curve gives x and y by a parameter t, so t is first found by bisection on x. That needs
    // x to grow with t, which holds while x1 and x2 lie in 0 to 1; 40 halvings leave an error far
    // below a pixel.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (at(x1, x2, t) < x)
            lo = t;
        else
            hi = t;
    }
    return at(y1, y2, t);
}

// Half a cosine wave from 0 to 1, flat at both ends, so swings joined at their turning points do
// not jerk.
double smooth(double r)
{
    return 0.5 - std::cos(std::numbers::pi * r) * 0.5;
}

QImage decodeThumb(const QString& path, QSize want)
{
    QImage image = readPictureFileChecked(path, "png");
    if (image.isNull())
        return {};
    // The exact size matters more than a rounding error in the aspect ratio: requestThumbs()
    // compares the image's size with the wanted one to tell whether it is up to date.
    if (image.size() != want)
        image = image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

LineWindow::LineWindow(Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , callbacks_(std::move(callbacks))
    , zoom_(std::make_unique<LineZoom>())
{
    clock_.start();
    frameTimer_.setTimerType(Qt::PreciseTimer);
    connect(&frameTimer_, &QTimer::timeout, this, &LineWindow::frameTick);
    repaintTimer_.setSingleShot(true);
    connect(&repaintTimer_, &QTimer::timeout, this, [this] {
        if (visible())
            repaint();
    });
    zoomTimer_.setSingleShot(true);
    connect(&zoomTimer_, &QTimer::timeout, this, &LineWindow::zoomTimerFired);
}

LineWindow::~LineWindow()
{
    // The window's handlers capture this object as a bare pointer, so it is detached while the
    // members they use still exist.
    if (window_)
        window_->detach();
}

LineWindow::Metrics LineWindow::metrics(bool twine)
{
    return twine ? Metrics{4, 8, 9, 12, 20} : Metrics{0, 3, 5, 6, 14};
}

// At 60 Hz this gives 17 ms; at 144 Hz the 7 ms are raised to 8. A rate of zero counts as 1 Hz,
// which avoids dividing by zero.
int LineWindow::frameIntervalFor(double refreshRate)
{
    return std::max(8, rounded(1000 / std::max(refreshRate, 1.0)));
}

// Sliding down starts fast and settles gently: 25 of 200 ms give t = 0.125, where the curve
// already stands at 0.5, so a slide from 0 is half way. A slide starting part way still takes its
// full length, and an elapsed time out of range gives the end position.
double LineWindow::slideProgress(double from, bool target, std::int64_t elapsed)
{
    const double length = target ? slideDownMs : slideUpMs;
    if (elapsed < 0 || elapsed >= length)
        return target ? 1 : 0;
    const double t = elapsed / length;
    const double e = target ? bezier(0, 0, 0, 1, t) : bezier(0.3, 0, 1, 1, t);
    return from + ((target ? 1 : 0) - from) * e;
}

double LineWindow::appearDrop(std::int64_t c)
{
    return c < 200 ? -36 * std::pow(1 - c / 200.0, 3) : 0;
}

double LineWindow::appearAngle(std::int64_t c)
{
    if (c < 260)
        return 9 - smooth(c / 260.0) * 14;
    if (c < 480)
        return smooth((c - 260) / 220.0) * 7.5 - 5;
    if (c < 680)
        return 2.5 - smooth((c - 480) / 200.0) * 2.5;
    return 0;
}

// A smaller swing that starts and ends at rest: 3 degrees at 90 ms, -1.5 at 260 ms and 0 at 410
// ms, which is nudgeMs.
double LineWindow::nudgeAngle(std::int64_t d)
{
    if (d < 90)
        return (1 - std::pow(1 - d / 90.0, 3)) * 3;
    if (d < 260)
        return 3 - smooth((d - 90) / 170.0) * 4.5;
    if (d < 410)
        return smooth((d - 260) / 150.0) * 1.5 - 1.5;
    return 0;
}

void LineWindow::place(const QRect& monitor, double s, double refreshRate)
{
    // Taken over even when the strip itself stays put. A frame timer already running keeps its old
    // interval until startFrames() starts it again.
    frameMs_ = frameIntervalFor(refreshRate);
    monitor_ = monitor;
    const QSize size = capture::line::stripSize(monitor.size(), s);
    const QRect rect(monitor.left() + (monitor.width() - size.width()) / 2, monitor.top(), size.width(), size.height());
    if (rect == rect_ && nearlyEqual(s, s_))
        return;
    if (!nearlyEqual(s, s_))
        shadows_.clear();
    rect_ = rect;
    s_ = s;
    slotCache_.clear();
    setSlotTargets(false);
    requestThumbs();
    if (visible() && ensureSurface()) {
        window_->setGeometry(rect_);
        render();
    }
}

bool LineWindow::ensureWindow()
{
    if (window_)
        return true;
    psf::InteractiveSurface::Handlers handlers;
    handlers.press = [this](const psf::InteractiveSurface::Pointer& p) { onPress(p.global, p.button); };
    handlers.release = [this](const psf::InteractiveSurface::Pointer& p) { onRelease(p.global, p.button); };
    handlers.doubleClick = [this](const psf::InteractiveSurface::Pointer& p) { onDoubleClick(p.global, p.button); };
    handlers.move = [this](const psf::InteractiveSurface::Pointer& p) { onMove(p.global, p.buttons); };
    handlers.leave = [this] { onLeave(); };
    auto window = std::make_unique<psf::InteractiveSurface>(
        psf::InteractiveSurface::Options{"Quillet.Clothesline", tr("Quillet 截图晾衣绳"), true, false, true},
        std::move(handlers));
    if (!window->create()) {
        qWarning() << "Screen capture: no clothesline window, error";
        return false;
    }
    window->setInputTransparent(!mouseEnabled_);
    // Only a placeholder of one pixel; setShown() sets the full geometry before the window is
    // shown.
    window->setGeometry(QRect(rect_.topLeft(), QSize(1, 1)));
    window_ = std::move(window);
    return true;
}

// Reuses the picture while its size still fits the strip. A newly allocated QImage has undefined
// pixels, so callers have to render before it is displayed. A failed allocation leaves a null
// image and returns false.
bool LineWindow::ensureSurface()
{
    if (rect_.isEmpty())
        return false;
    if (surface_.size() == rect_.size())
        return true;
    surface_ = QImage(rect_.size(), QImage::Format_ARGB32_Premultiplied);
    if (surface_.isNull()) {
        freeSurface();
        return false;
    }
    return true;
}

void LineWindow::freeSurface()
{
    surface_ = QImage();
    if (window_)
        window_->setPicture(QImage());
}

bool LineWindow::visible() const
{
    return window_ && window_->isVisible();
}

// Stays true during the slide up, until frameTick() hides the window, so it can differ from
// target_.
bool LineWindow::isShown() const
{
    return visible();
}

std::uint32_t LineWindow::nativeId() const
{
    return window_ ? window_->nativeId() : 0;
}

double LineWindow::progress() const
{
    if (slideStart_ < 0)
        return target_ ? 1 : 0;
    return slideProgress(slideFrom_, target_, now() - slideStart_);
}

void LineWindow::setShown(bool shown)
{
    if (shown == target_)
        return;
    // Read before target_ and slideStart_ change, since progress() depends on both. A line caught
    // at 0.4 on its way down thus turns round at 0.4 instead of jumping to the end.
    slideFrom_ = visible() ? progress() : 0;
    target_ = shown;
    slideStart_ = now();
    if (!shown) {
        zoomTimer_.stop();
        zoom_->hide();
    } else {
        if (!ensureWindow() || !ensureSurface()) {
            // Without a window or a surface the request is undone, so that a later setShown(true)
            // is not taken for a repeat and tries again.
            target_ = false;
            slideStart_ = -1;
            return;
        }
        if (callbacks_.look)
            look_ = callbacks_.look();
        shadows_.clear();
        // Places kept after a card was taken out last until here: the gap closes, without
        // animation, when the line next comes down.
        if (!slotCache_.isEmpty()) {
            slotCache_.clear();
            setSlotTargets(false);
        }
        requestThumbs();
        window_->setGeometry(rect_);
        render();
        window_->show(false);
    }
    startFrames();
}

// Cuts the line off without a slide. The frame timer is stopped, so frameTick() does not reach its
// end of a slide up, where the hidden hook is called.
void LineWindow::hideNow()
{
    endReorder(false);
    frameTimer_.stop();
    target_ = false;
    slideStart_ = -1;
    hover_ = -1;
    pressed_ = -1;
    onRemove_ = false;
    zoomTimer_.stop();
    zoom_->hide();
    if (window_)
        window_->hide();
    freeSurface();
}

void LineWindow::setTwine(bool twine)
{
    if (twine == twine_)
        return;
    twine_ = twine;
    shadows_.clear();
    hover_ = -1;
    onRemove_ = false;
    zoomTimer_.stop();
    zoom_->hide();
    if (visible())
        repaint();
}

void LineWindow::setZoom(bool zoom)
{
    peekEnabled_ = zoom;
    if (!zoom) {
        zoomTimer_.stop();
        zoom_->hide();
    }
}

void LineWindow::setMouseEnabled(bool enabled)
{
    if (enabled == mouseEnabled_)
        return;
    mouseEnabled_ = enabled;
    if (window_)
        window_->setInputTransparent(!enabled);
    if (enabled) {
        // A pointer already resting on the strip sends no move event, so its card is looked up at
        // once.
        hover(psf::cursorPosition());
    } else {
        hover_ = -1;
        onRemove_ = false;
        zoomTimer_.stop();
        zoom_->hide();
        if (visible())
            repaint();
    }
}

void LineWindow::flashCopied(std::uint64_t id)
{
    for (Entry& entry : entries_) {
        if (entry.id != id)
            continue;
        const std::int64_t t = now();
        entry.copiedUntil = t + copiedMs;
        // A card still dropping in keeps its 680 ms swing and gets no nudge on top of it.
        if (entry.appearStart < 0 || t - entry.appearStart >= appearMs)
            entry.nudgeStart = t;
        // The nudge's frames end after 410 ms while copiedUntil lies 1200 ms ahead, so one more
        // repaint is due at 1220 ms, just after that time has passed.
        repaintTimer_.start(copiedMs + 20);
        if (visible())
            repaint();
        startFrames();
        return;
    }
}

// Starts the fade but leaves the card in entries_ until setItems() brings a list without it. A
// repeated call does not restart a fade already begun, and itemRects() skips the card from now on.
void LineWindow::startRemoval(std::uint64_t id)
{
    for (Entry& entry : entries_) {
        if (entry.id == id && entry.removalStart < 0) {
            entry.removalStart = now();
            startFrames();
        }
    }
}

void LineWindow::setItems(const QList<Entry>& entries, std::uint64_t newId)
{
    endReorder(false);
    if (target_ && visible() && entries.size() + 1 == entries_.size()) {
        // One card taken out of the row: the others keep their places until
        // the count changes again or the line is placed anew.
        QList<double> kept;
        qsizetype j = 0;
        int takenOut = -1;
        // Walks both lists in step. From A, B, C to A, C, the mismatch at B sets takenOut to 1, C
        // then matches, and A and C keep their old places. A second mismatch sets -2, which ends
        // the walk and empties the cache, so the places are worked out afresh.
        for (qsizetype i = 0; i < entries_.size() && takenOut > -2; ++i) {
            if (j < entries.size() && entries[j].id == entries_[i].id) {
                kept.append(entries_[i].x);
                ++j;
            } else {
                takenOut = takenOut < 0 ? int(i) : -2;
            }
        }
        slotCache_ = takenOut >= 0 && j == entries.size() ? kept : QList<double>();
    } else if (slotCache_.size() != entries.size()) {
        slotCache_.clear();
    }
    QList<Entry> next;
    next.reserve(entries.size());
    for (const Entry& given : entries) {
        Entry entry;
        const auto old
            = std::find_if(entries_.cbegin(), entries_.cend(), [&given](const Entry& e) { return e.id == given.id; });
        // A known card is copied whole, keeping its thumbnail, place and running animations; the
        // host's fields are then laid over it. Among unknown cards, just the one with newId drops
        // in with a swing.
        if (old != entries_.cend()) {
            entry = *old;
        } else if (given.id == newId) {
            entry.appearStart = now();
        }
        entry.id = given.id;
        entry.size = given.size;
        entry.thumbPath = given.thumbPath;
        entry.timeText = given.timeText;
        entry.kept = given.kept;
        next.append(entry);
    }
    entries_ = std::move(next);
    // These are indexes into the old list and may now point at another card or past the end.
    hover_ = -1;
    pressed_ = -1;
    onRemove_ = false;
    updateZoomTimer();
    setSlotTargets(visible());
    requestThumbs();
    if (visible()) {
        repaint();
        startFrames();
    }
}

QList<double> LineWindow::slotTargets() const
{
    if (slotCache_.size() == entries_.size())
        return slotCache_;
    return capture::line::slotOffsets(int(entries_.size()), rect_.width() / s_);
}

// Where a card is at this moment, easing out towards its target x. Moving from 100 to 200, it
// stands at 187.5 after 90 of 180 ms.
double LineWindow::currentX(const Entry& entry) const
{
    if (entry.slideStart < 0 || now() - entry.slideStart > moveMs - 1)
        return entry.x;
    const double t = double(now() - entry.slideStart) / moveMs;
    return entry.slideFrom + (entry.x - entry.slideFrom) * (1 - std::pow(1 - t, 3));
}

void LineWindow::setSlotTargets(bool animate)
{
    const QList<double> targets = slotTargets();
    for (qsizetype i = 0; i < entries_.size() && i < targets.size(); ++i) {
        Entry& entry = entries_[i];
        const double f = targets[i];
        // A card with x still at -1 has had no place yet and is put there directly. The 1 added to
        // both sides keeps the relative comparison usable for a place at zero.
        if (animate && entry.x >= 0 && !nearlyEqual(entry.x + 1, f + 1)) {
            // currentX() has to be read before slideStart and x are overwritten, so that a card
            // caught in mid-move goes on from where it is seen.
            entry.slideFrom = currentX(entry);
            entry.slideStart = now();
        } else {
            entry.slideStart = -1;
        }
        entry.x = f;
    }
}

void LineWindow::requestThumbs()
{
    for (Entry& entry : entries_) {
        const QSize want = capture::line::fitThumb(entry.size, s_);
        if (want.isEmpty() || entry.image.size() == want || entry.requested == want)
            continue;
        // Marks the size as asked for, so repeated calls start no second worker for it. A failed
        // decode leaves the mark, and the card is not tried again until its wanted size changes.
        entry.requested = want;
        std::thread([self = QPointer<LineWindow>(this), id = entry.id, path = entry.thumbPath, want] {
            QImage image;
            try {
                image = decodeThumb(path, want);
            } catch (...) {
                image = QImage();
            }
            QMetaObject::invokeMethod(qApp, [self, id, want, image = std::move(image)] {
                if (!self)
                    return;
                for (Entry& e : self->entries_) {
                    // The list may have changed while the worker ran, so the card is looked up by
                    // id. A thumbnail for an earlier scale no longer matches `requested` and is
                    // dropped.
                    if (e.id == id && e.requested == want) {
                        e.image = image;
                        if (self->visible())
                            self->repaint();
                    }
                }
            });
        }).detach();
    }
}

bool LineWindow::animating() const
{
    const std::int64_t t = now();
    if (slideStart_ >= 0 && t - slideStart_ < (target_ ? slideDownMs : slideUpMs))
        return true;
    return std::any_of(entries_.cbegin(), entries_.cend(), [t](const Entry& e) {
        return (e.appearStart >= 0 && t - e.appearStart < appearMs) || (e.nudgeStart >= 0 && t - e.nudgeStart < nudgeMs)
            || (e.slideStart >= 0 && t - e.slideStart < moveMs)
            || (e.removalStart >= 0 && t - e.removalStart < removalMs);
    });
}

void LineWindow::startFrames()
{
    if (visible() && !frameTimer_.isActive() && animating())
        frameTimer_.start(frameMs_);
}

void LineWindow::frameTick()
{
    if (!visible()) {
        frameTimer_.stop();
        return;
    }
    render();
    if (animating())
        return;
    frameTimer_.stop();
    slideStart_ = -1;
    // removalStart is left alone: clearing it would bring a faded card back while it still waits
    // for setItems() to drop it.
    for (Entry& e : entries_) {
        e.appearStart = -1;
        e.nudgeStart = -1;
        e.slideStart = -1;
    }
    // The render above still ran with the stamps set, so a line that stays down is painted once
    // more at rest.
    if (target_) {
        render();
        return;
    }
    window_->hide();
    freeSurface();
    // Called last, so the hook finds the window hidden and the surface freed.
    if (callbacks_.hidden)
        callbacks_.hidden();
}

QRect LineWindow::itemRect(const Entry& entry, double x) const
{
    const QRectF r
        = capture::line::slotRect(x, rect_.width() / s_, capture::line::cardSize(entry.size, s_, twine_), twine_);
    return QRect(rounded(r.x() * s_), rounded(r.y() * s_), rounded(r.width() * s_), rounded(r.height() * s_));
}

QRect LineWindow::removeButton(const QRect& card) const
{
    const int side = rounded(20 * s_);
    const int inset = rounded(4 * s_);
    return QRect(card.right() - inset - side + 1 + 1, card.top() + inset, side, side);
}

// The card's rectangle with its top edge alone moved up, by 17 units with twine or 8 without: at
// scale 1.5 that is 26 or 12 pixels. A card being reordered is taken at its dragged place, not its
// slot.
QRect LineWindow::raisedCard(int index) const
{
    const Entry& entry = entries_[index];
    const double x = reordering_ && index == pressed_ ? dragX_ : currentX(entry);
    return itemRect(entry, x).adjusted(0, -rounded((twine_ ? 17 : 8) * s_), 0, 0);
}

QList<QRect> LineWindow::itemRects() const
{
    QList<QRect> rects;
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        // Cards are laid out relative to the strip; adding its top-left corner gives screen
        // coordinates.
        if (entries_[i].removalStart < 0)
            rects.append(raisedCard(int(i)).translated(rect_.topLeft()));
    }
    return rects;
}

void LineWindow::repaint()
{
    if (visible() && ensureSurface())
        render();
}

} // namespace qx::captureplugin
