/*
 * Checks pixel by pixel that the real overlay shows the frozen screen unchanged inside the
 * selection and dimmed once around it. run() covers the monitors with noise windows, then runs one
 * round more than there are monitors; a round opens the overlays over the noise, drags a selection
 * on one monitor and compares screen grabs with the frozen pictures. The first round also compares
 * the overlays with their mirrors and, when asked, tries the redactions. The overlay pointers are
 * found anew at each opening, and the noise has to stay up until the last round is over.
 */
#include "capture/preview/preview_overlay_pixels.h"

#include "capture/annotation/annotation_model.h"
#include "capture/annotation/annotation_records.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/preview/preview_capture_state.h"
#include "capture/preview/preview_controller_check.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/util/capture_geometry.h"
#include "qx/platform/grab.h"
#include "qx/platform/window.h"
#include "qx/platform/window_mirror.h"
#include "qx/platform/window_shape.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPointingDevice>
#include <QtGui/QRasterWindow>
#include <QtGui/QScreen>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qx::captureplugin::preview {

// Takes a rectangle in desktop pixels. A failure gives a null picture, which countDifferences()
// then counts as differing over the whole area asked for, so a failed grab cannot pass for a
// match.
QImage grabScreen(const QRect& rect)
{
    platform::ErrorCode error = 0;
    const auto grabber
        = platform::grab::RegionGrabber::open({rect.x(), rect.y(), rect.width(), rect.height()}, false, &error);
    if (!grabber)
        return {};
    // At four bytes a pixel the rows have no padding, so the grabber can fill the picture through
    // one pointer without being told a row length.
    QImage picture(rect.size(), QImage::Format_RGB32);
    if (picture.isNull() || !grabber->grab(picture.bits()))
        return {};
    return picture;
}

// The same size and index give the same pixels on every run, and another index gives another
// picture. Neighbouring pixels are unrelated, so a shift by one pixel or any smoothing shows up
// nearly everywhere, which a plain picture would hide.
QImage noisePicture(QSize size, int index)
{
    QImage picture(size, QImage::Format_RGB32);
    // The state must not start at zero: shifts and exclusive-ors would keep it there and the
    // picture would be black.
    std::uint32_t state = std::uint32_t(index + 1) * 0x9E3779B1u ^ 0x2545F491u;
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            row[x] = state | 0xFF000000u;
        }
    }
    return picture;
}

// Compares a with b scaled by factor, so the order of the pictures matters: the reference is b.
// Counts the pixels where at least one colour channel is off by more than the tolerance; alpha is
// ignored. The excluded rectangles only forgive pixels that both pictures cover. With a null
// picture and a rect of 100 x 10, the count is 1000 and the bounds are the whole rect.
Difference countDifferences(
    const QImage& a, const QImage& b, const QRect& rect, double factor, int tolerance, const QList<QRect>& excluded)
{
    Difference result;
    const QRect area = rect & a.rect() & b.rect();
    // Pixels outside either picture differ: a picture that does not cover the area never matches it.
    const std::int64_t outside
        = std::int64_t(rect.width()) * rect.height() - std::int64_t(area.width()) * area.height();
    if (outside > 0 && !rect.isEmpty()) {
        result.count = outside;
        result.bounds = rect;
    }
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    const auto off = [factor, tolerance](int value, int reference) {
        // With the factor 140/255 a reference of 200 gives 109.8, rounded to 110, so a tolerance
        // of 2 accepts 108 to 112.
        return std::abs(value - int(reference * factor + 0.5)) > tolerance;
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = rowA[x];
            const QRgb q = rowB[x];
            if (!off(qRed(p), qRed(q)) && !off(qGreen(p), qGreen(q)) && !off(qBlue(p), qBlue(q)))
                continue;
            // The exclusions are looked up only for pixels that already differ, which keeps the
            // loop cheap over a whole monitor when the pictures match.
            bool left = false;
            for (const QRect& e : excluded)
                left = left || e.contains(x, y);
            if (left)
                continue;
            ++result.count;
            result.bounds |= QRect(x, y, 1, 1);
        }
    }
    return result;
}

namespace {

using capture::CaptureScreen;
using capture::CaptureSession;

// White, 255, comes out as 140. Dimming twice would give about 77, far outside the tolerance of 2
// used with this factor.
constexpr double shade = 140.0 / 255.0;

// A window full of one picture, shown one to one over a monitor.
class NoiseWindow : public QRasterWindow {
public:
    explicit NoiseWindow(QImage picture)
        : picture_(std::move(picture))
    {
        // Bypassing the window manager keeps it from moving, resizing or decorating the window,
        // which has to cover its monitor exactly.
        setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint
            | Qt::WindowDoesNotAcceptFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // One to one only because the window's logical size times its pixel ratio is the picture's
        // size: 2560 pixels fill 1280 logical ones at a ratio of 2.
        painter.drawImage(QRectF(0, 0, width(), height()), picture_);
    }

private:
    QImage picture_;
};

// One monitor with its noise, kept for the whole run, and the overlay over it, which holds for one
// round only. The overlay and screen pointers are not owned; overlaysUp() clears and refills them.
// The unique_ptr makes the struct move-only.
struct Monitor {
    QScreen* qscreen = nullptr;
    QRect rect; // desktop pixels
    QImage noise;
    std::unique_ptr<NoiseWindow> noiseWindow;
    QQuickWindow* overlay = nullptr;
    CaptureScreen* screen = nullptr;
};

// The X server draws what it is sent without a compositor's frame to wait
// for; one frame's time of events lets the windows' last updates reach it.
void frameShown()
{
    pump(20);
}

QString shortNumber(double value)
{
    return QString::number(value, 'g', 15);
}

// The selection a round makes on a monitor of w x h pixels: its right and
// bottom edges are odd pixels, so at a fractional scale its size is no whole
// number of logical pixels.
QRect selectionOn(int w, int h)
{
    // On 1920 x 1080 the two corner points are (240, 135) and (1680, 945), an eighth of the
    // monitor in from each side, which leaves shade to check all around.
    return capture::rectFromPoints(QPoint(w / 8, h / 8), QPoint(7 * w / 8, 7 * h / 8));
}

// Outside the selection the shade leaves this of every channel.
double dimFactor()
{
    // With the fault wanted, the shaded areas are compared with the undimmed picture, so the
    // checks have to fail; that shows they can.
    return faultWanted("overlay-pixels-shade") ? 1.0 : shade;
}

// Carries the state of one run. findMonitors() fills monitors_, overlaysUp() sets session_ and the
// overlay pointers, and round() uses both; the checks called from round() rely on its selection
// being in place. Failures gather in allPassed_, which nothing raises again.
class PixelCheck {
public:
    explicit PixelCheck(const QStringList& arguments);
    int run();

private:
    bool findMonitors();
    bool showNoise();
    void closeNoise();
    bool overlaysUp();
    bool openOverlays();
    void mouseOnOverlay(
        const Monitor& m, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons);
    // False when the overlays did not come up: no further round runs.
    bool round(int r);
    void checkMonitor(int r, int k, const Monitor& selected);
    bool shadeAround(const QString& label, const Monitor& m, const QImage& screen, const QImage& frozen);
    QRect itemArea(const Monitor& m, QQuickItem* item) const;
    QRect namedArea(const Monitor& m, const char* name) const;
    void redactions(const Monitor& s);
    QImage mirror(const Monitor& m, bool whole);
    void mirrors(int r, const Monitor& s);

    QStringList arguments_;
    QDir output_;
    bool redact_ = false;
    bool allPassed_ = true;
    // Handed to quietCapture and raised from there; waited for only when the run starts
    // pre-warmed.
    bool released_ = false;
    // Not owned; taken from the overlays at each opening and used only until the round cancels it.
    CaptureSession* session_ = nullptr;
    std::vector<Monitor> monitors_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::unique_ptr<capture::Capture> capture_;
};

PixelCheck::PixelCheck(const QStringList& arguments)
    : arguments_(arguments)
{
}

bool PixelCheck::findMonitors()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QScreen* screen = screens[i];
        const double dpr = screen->devicePixelRatio();
        const QRect g = screen->geometry();
        // The scaled geometry is no more than a guess to search with. A screen 1707 logical pixels
        // wide at 1.5 gives 2561 where the monitor may have 2560; the comparisons need the true
        // rectangle, which nearestMonitor supplies.
        const platform::WindowRect guess{int(std::lround(g.x() * dpr)), int(std::lround(g.y() * dpr)),
            int(std::lround(g.width() * dpr)), int(std::lround(g.height() * dpr))};
        const std::optional<platform::WindowRect> found = platform::nearestMonitor(guess);
        if (!found)
            continue;
        Monitor m;
        m.qscreen = screen;
        m.rect = QRect(found->x, found->y, found->width, found->height);
        // Numbered by place in monitors_, not by screen, so the numbers stay without gaps when a
        // screen is skipped.
        m.noise = noisePicture(m.rect.size(), int(monitors_.size()));
        logLine(QStringLiteral("monitor %1: %2x%3 at %4,%5, DPR %6")
                    .arg(monitors_.size())
                    .arg(m.rect.width())
                    .arg(m.rect.height())
                    .arg(m.rect.left())
                    .arg(m.rect.top())
                    .arg(shortNumber(dpr)));
        monitors_.push_back(std::move(m));
    }
    return !monitors_.empty();
}

bool PixelCheck::showNoise()
{
    for (Monitor& m : monitors_) {
        QImage picture = m.noise;
        picture.setDevicePixelRatio(m.qscreen->devicePixelRatio());
        m.noiseWindow = std::make_unique<NoiseWindow>(std::move(picture));
        m.noiseWindow->setScreen(m.qscreen);
        m.noiseWindow->setGeometry(m.qscreen->geometry());
        m.noiseWindow->show();
    }
    // Waits for exposure, since a window that has been shown but is not yet on screen would leave
    // the old desktop to be frozen in place of the noise.
    return waitFor([this] {
        for (const Monitor& m : monitors_)
            if (!m.noiseWindow->isExposed())
                return false;
        return true;
    });
}

void PixelCheck::closeNoise()
{
    for (Monitor& m : monitors_)
        m.noiseWindow.reset();
}

// Polled until true. It starts afresh each time, so no pointer from an earlier round or poll
// survives, and it succeeds only when every monitor has an overlay with a picture and an active
// session.
bool PixelCheck::overlaysUp()
{
    for (Monitor& m : monitors_) {
        m.overlay = nullptr;
        m.screen = nullptr;
    }
    for (const Overlay& shown : shownOverlays()) {
        if (!shown.session || !shown.screen->hasImage() || !shown.session->active())
            continue;
        session_ = shown.session;
        // Matched by exact rectangle. Skipping monitors that already have an overlay lets two
        // monitors with the same rectangle get one each.
        for (Monitor& m : monitors_)
            if (!m.overlay && m.rect == shown.screen->nativeRect()) {
                m.overlay = shown.window;
                m.screen = shown.screen;
                break;
            }
    }
    for (const Monitor& m : monitors_)
        if (!m.overlay)
            return false;
    return true;
}

bool PixelCheck::openOverlays()
{
    capture_->toggle();
    // The result is taken before the pause below, which only gives the overlays time to settle
    // before the mouse and the grabs.
    const bool up = waitFor([this] { return overlaysUp(); });
    pump(400);
    return up;
}

// Takes the point in the monitor's own pixels, from its top left corner. As in Qt's events, button
// is the one that changed and buttons are those held afterwards: a drag's move passes no button
// but the left one as held, and its release passes the left button with none held.
void PixelCheck::mouseOnOverlay(
    const Monitor& m, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // Pixel 240 at a ratio of 1.5 is logical 160; the fraction is kept here, so that odd pixels
    // can be reached at fractional scales.
    const QPointF local(point.x() / m.screen->dpr(), point.y() / m.screen->dpr());
    const QPointF global = m.overlay->mapToGlobal(local.toPoint());
    QMouseEvent event(
        type, local, local, global, button, buttons, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    // sendEvent delivers before it returns, so the event can live on the stack. The events run
    // next let its effect take hold before the caller's next step.
    QCoreApplication::sendEvent(m.overlay, &event);
    pump(20);
}

// The item with its children, in the monitor's pixels, grown by 32 on each side; empty when absent or hidden.
QRect PixelCheck::itemArea(const Monitor& m, QQuickItem* item) const
{
    if (!item || !item->isVisible())
        return {};
    // The children are joined in because they may stand out past the item's own rectangle.
    const QRectF scene = item->mapRectToScene(item->childrenRect() | QRectF(0, 0, item->width(), item->height()));
    // The screen's scale is logical units per pixel here, so dividing leads back to pixels: scene
    // x 100 at a scale of 0.5 is pixel 200. A scale not above zero counts as 1 to avoid dividing
    // by it.
    const double sx = m.screen->scaleX() > 0 ? m.screen->scaleX() : 1.0;
    const double sy = m.screen->scaleY() > 0 ? m.screen->scaleY() : 1.0;
    const QRectF pixels(scene.left() / sx, scene.top() / sy, scene.width() / sx, scene.height() / sy);
    return pixels.toAlignedRect().adjusted(-32, -32, 32, 32);
}

// An item that is not found gives an empty rectangle, which contains no pixel; callers can put it
// in an exclusion list without testing it.
QRect PixelCheck::namedArea(const Monitor& m, const char* name) const
{
    return itemArea(m, findWindowItem(m.overlay, name));
}

// Goes from the source outwards: the frozen picture against the noise, the window against its
// buffer and the monitor, then the screen against the frozen picture. The frozen picture comes
// first because it is the reference for the rest. The selected monitor is told apart by address,
// so it must be passed as an element of monitors_.
void PixelCheck::checkMonitor(int r, int k, const Monitor& selected)
{
    const Monitor& m = monitors_[std::size_t(k)];
    const QString label = QStringLiteral("round %1, monitor %2").arg(r).arg(k);
    const int w = m.rect.width();
    const int h = m.rect.height();
    const QImage frozen = m.screen->image().convertToFormat(QImage::Format_RGB32);
    // The areas below are worked out from the monitor's size, so a picture of another size ends
    // the check here.
    if (frozen.size() != m.rect.size()) {
        report(allPassed_, false, QStringLiteral("%1: a frozen picture of the monitor's size").arg(label));
        return;
    }
    // X11 draws the pointer into no window of its own, so no pointer-indicator area is left out.
    const Difference noise = countDifferences(frozen, m.noise, QRect(0, 0, w, h), 1, 0, {});
    report(allPassed_, noise.count == 0,
        QStringLiteral("%1: the frozen picture is the noise as shown%2")
            .arg(label,
                noise.count ? QStringLiteral(" (%1 px not, at %2)").arg(noise.count).arg(rectText(noise.bounds))
                            : QString()));

    const double dpr = m.overlay->devicePixelRatio();
    const QSize buffer(int(std::lround(m.overlay->width() * dpr)), int(std::lround(m.overlay->height() * dpr)));
    const platform::WindowId id = platform::WindowId(m.overlay->winId());
    const std::optional<platform::WindowFacts> facts = platform::windowFacts(id);
    // Without facts about the window this is an invalid size, which equals no buffer, so the check
    // below fails.
    const QSize client = facts ? QSize(facts->rect.width, facts->rect.height) : QSize();
    logLine(QStringLiteral("%1: overlay %2x%3 logical, DPR %4, buffer %5x%6, window %7x%8")
                .arg(label)
                .arg(m.overlay->width())
                .arg(m.overlay->height())
                .arg(shortNumber(dpr))
                .arg(buffer.width())
                .arg(buffer.height())
                .arg(client.width())
                .arg(client.height()));
    report(allPassed_, buffer == client,
        QStringLiteral("%1: the window is its buffer's size (nothing stretched)").arg(label));

    // The window's bounding shape stands for its region.
    const std::optional<platform::WindowRect> region = platform::windowShapeBox(id);
    const QString regionText = region
        ? QStringLiteral("%1,%2 %3x%4").arg(region->x).arg(region->y).arg(region->width).arg(region->height)
        : QStringLiteral("none");
    // An exact buffer must have no shape at all. At a fractional scale whole logical pixels can
    // overshoot: 1707 at 1.5 makes a buffer 2561 wide on a monitor of 2560, and then the shape
    // must cut the window back to exactly the monitor.
    const bool exact = buffer == m.rect.size();
    report(allPassed_, exact ? !region : region && *region == platform::WindowRect{0, 0, w, h},
        QStringLiteral("%1: the window's region is the monitor (%2)").arg(label, regionText));
    if (!exact) {
        const std::vector<platform::WindowRect> all = platform::monitorRects();
        // The points lie just past the middle of the right and bottom edges: for a monitor of 2560
        // x 1440 at the origin, (2560, 720) and (1280, 1440). They are tried only where another
        // monitor lies, since the overhang would take that monitor's clicks.
        for (const QPoint point :
            {QPoint(m.rect.left() + w, m.rect.top() + h / 2), QPoint(m.rect.left() + w / 2, m.rect.top() + h)}) {
            bool onMonitor = false;
            for (const platform::WindowRect& other : all)
                onMonitor = onMonitor || other.contains(point.x(), point.y());
            if (!onMonitor)
                continue;
            report(allPassed_, platform::windowHitAt(point.x(), point.y()) != id,
                QStringLiteral("%1: %2,%3, on the next monitor, is not this overlay's")
                    .arg(label)
                    .arg(point.x())
                    .arg(point.y()));
        }
    }

    const QImage screen = grabScreen(m.rect);
    const QRect toolbar = namedArea(m, "captureToolbar");
    const auto checkArea = [&](const QRect& rect, double factor, int tolerance, const QString& name) {
        const Difference d = countDifferences(screen, frozen, rect, factor, tolerance, {toolbar});
        const bool ok = d.count == 0;
        report(allPassed_, ok,
            QStringLiteral("%1: %2: %3 of %4 px differ%5")
                .arg(label, name)
                .arg(d.count)
                .arg(std::int64_t(rect.width()) * rect.height())
                .arg(ok ? QString() : QStringLiteral(", at ") + rectText(d.bounds)));
        return ok;
    };
    bool areas = true;
    if (&m == &selected) {
        // The check stands on the left of && so that it still runs and reports after an earlier
        // one has failed. On 1920 x 1080 this area runs from (480, 270) to (1439, 809), well clear
        // of the selection's frame, and it allows no tolerance.
        areas = checkArea(QRect(QPoint(w / 4, h / 4), QPoint(3 * w / 4 - 1, 3 * h / 4 - 1)), 1, 0,
                    QStringLiteral("the middle of the selection is the frozen picture exactly"))
            && areas;
        // The outermost rows and columns are where a size rounded the wrong way shows first, as an
        // undimmed or blended line. On 1920 x 1080 this is column 1919, 405 rows from row 143
        // down.
        areas = checkArea(QRect(w - 1, h / 8 + 8, 1, 3 * h / 8), dimFactor(), 2,
                    QStringLiteral("the monitor's last column, dimmed"))
            && areas;
        areas
            = checkArea(QRect(w / 4, h - 1, w / 2, 1), dimFactor(), 2, QStringLiteral("its last row, dimmed")) && areas;
        areas = checkArea(QRect(0, h / 8 + 8, 1, 3 * h / 8), dimFactor(), 2, QStringLiteral("its first column, dimmed"))
            && areas;
        areas = checkArea(QRect(w / 4, 0, w / 2, 1), dimFactor(), 2, QStringLiteral("its first row, dimmed")) && areas;
        areas = shadeAround(label, m, screen, frozen) && areas;
    } else {
        areas = checkArea(QRect(0, 0, w, h), dimFactor(), 2, QStringLiteral("all of it dimmed, edges included"));
    }
    // Saved only when the screen comparison failed; the round and monitor numbers in the name keep
    // one failure from overwriting another.
    if (!areas) {
        const QString stem = QStringLiteral("overlay-pixels-%1-%2-").arg(r).arg(k);
        savePicture(screen, output_.filePath(stem + QStringLiteral("screen.png")), "PNG");
        savePicture(frozen, output_.filePath(stem + QStringLiteral("frozen.png")), "PNG");
    }
}

// Everything around the selection's frame is the picture dimmed once, up to
// the frame on every side; what stands over the shade is left out.
bool PixelCheck::shadeAround(const QString& label, const Monitor& m, const QImage& screen, const QImage& frozen)
{
    const int w = m.rect.width();
    const int h = m.rect.height();
    // One logical pixel in the monitor's pixels, at least 1: a ratio of 1.5 gives 2.
    const int line = std::max(1, int(std::lround(m.screen->dpr())));
    // The frame is drawn a line wide round the selection, a pixel off where a renderer rounds it.
    const QRect frame = session_->selection().rect.adjusted(-line - 1, -line - 1, line + 1, line + 1);
    // Absent or hidden items add empty rectangles, which exclude nothing.
    QList<QRect> over{namedArea(m, "captureToolbar"), namedArea(m, "captureSizeBox"),
        namedArea(m, "captureMagnifier"), namedArea(m, "captureKeyHintsCard"), namedArea(m, "captureRecallIndex")};
    // The selection's handles stand out past its frame.
    if (QQuickItem* selection = findWindowItem(m.overlay, "captureSelection"))
        for (QQuickItem* handle : selection->childItems())
            if (handle->objectName() == QLatin1String("captureHandle")) {
                // Turned into pixels as in itemArea() but grown by a single pixel instead of 32,
                // so that the shade right beside the handles is still checked.
                const QRectF r = handle->mapRectToScene(QRectF(0, 0, handle->width(), handle->height()));
                over << QRectF(r.x() / m.screen->scaleX(), r.y() / m.screen->scaleY(), r.width() / m.screen->scaleX(),
                    r.height() / m.screen->scaleY())
                            .toAlignedRect()
                            .adjusted(-1, -1, 1, 1);
            }
    // Two bands of full width above and below the frame, and two beside it between them. They do
    // not overlap, so no pixel is counted twice in the sum.
    const QRect bands[] = {QRect(QPoint(0, 0), QPoint(w - 1, frame.top() - 1)),
        QRect(QPoint(0, frame.bottom() + 1), QPoint(w - 1, h - 1)),
        QRect(QPoint(0, frame.top()), QPoint(frame.left() - 1, frame.bottom())),
        QRect(QPoint(frame.right() + 1, frame.top()), QPoint(w - 1, frame.bottom()))};
    Difference around;
    std::int64_t pixels = 0;
    for (const QRect& band : bands) {
        const Difference d = countDifferences(screen, frozen, band, dimFactor(), 2, over);
        around.count += d.count;
        around.bounds |= d.bounds;
        // The total includes the excluded pixels, so the report gives the size of the bands, not
        // the number compared.
        pixels += std::int64_t(band.width()) * band.height();
    }
    report(allPassed_, around.count == 0,
        QStringLiteral("%1: the shade around the selection, dimmed once: %2 of %3 px differ%4")
            .arg(label)
            .arg(around.count)
            .arg(pixels)
            .arg(around.count ? QStringLiteral(", at ") + rectText(around.bounds) : QString()));
    return around.count == 0;
}

// The place of the tool in the table, as setTool() is given it, or -1 when the table has no such
// kind.
int toolIndex(capture::annot::Kind kind)
{
    const QList<capture::annot::ToolInfo>& table = capture::annot::tools();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].kind == kind)
            return i;
    return -1;
}

// Draws four modes in two shapes, eight redactions in all, on the selection round() has made. For
// each it checks three things: pressing alone changes nothing, the item is added with the mode
// asked for, and the screen shows just what would be copied. Each one is undone before the next.
void PixelCheck::redactions(const Monitor& s)
{
    capture::AnnotationModel& model = *session_->annotation();
    const int w = s.rect.width();
    const int h = s.rect.height();
    const QRect selection = selectionOn(w, h);
    // Twelve pixels inside and outside the edge are left unchecked, because the selection's frame
    // and handles are drawn there.
    const QRect inner = selection.adjusted(12, 12, -12, -12);
    const QRect outer = selection.adjusted(-12, -12, 12, 12);
    // On 1920 x 1080 the drag goes from (720, 405) to (1199, 674), well inside the selection.
    const QPoint from(3 * w / 8, 3 * h / 8);
    const QPoint to(5 * w / 8 - 1, 5 * h / 8 - 1);
    const QImage frozen = s.screen->image().convertToFormat(QImage::Format_RGB32);
    const QString modes[]
        = {QStringLiteral("mosaic"), QStringLiteral("blur"), QStringLiteral("solid"), QStringLiteral("smooth")};
    for (const QString& shape : {QStringLiteral("box"), QStringLiteral("brush")}) {
        for (const QString& mode : modes) {
            const QString label = QStringLiteral("round %1: a %2 redaction as a %3").arg(1).arg(mode, shape);
            // With the fault wanted, a mosaic is drawn where the label and the check still expect
            // a blur, so the check that it was drawn as asked has to fail.
            const QString asked = faultWanted("overlay-pixels-redaction") && mode == QLatin1String("blur")
                ? QStringLiteral("mosaic")
                : mode;
            model.setTool(toolIndex(capture::annot::Kind::Redact));
            model.setPanel({{QStringLiteral("mode"), asked}, {QStringLiteral("shape"), shape}});
            const int itemsBefore = int(model.document().items.size());

            mouseOnOverlay(s, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            pump(300);
            frameShown();
            frameShown();
            // The surroundings of the press are left out, along with the items that stand over the
            // picture.
            QList<QRect> excluded{QRect(from, from).adjusted(-24, -24, 24, 24), namedArea(s, "captureToolbar"),
                namedArea(s, "annotateToolHint"), namedArea(s, "captureSizeBox")};
            // The loupe's parent is excluded rather than the loupe alone, so that what is drawn
            // beside it is covered as well.
            if (QQuickItem* loupe = findWindowItem(s.overlay, "captureLoupe"))
                excluded << itemArea(s, loupe->parentItem());
            QImage grab = grabScreen(s.rect);
            const Difference pressed = countDifferences(grab, frozen, inner, 1, 0, excluded);
            report(allPassed_, pressed.count == 0,
                QStringLiteral("%1: pressed, the selection unchanged: %2 px differ%3")
                    .arg(label)
                    .arg(pressed.count)
                    .arg(pressed.count ? QStringLiteral(", at ") + rectText(pressed.bounds) : QString()));
            if (pressed.count)
                savePicture(grab, output_.filePath(QStringLiteral("redact-%1-%2-pressed.png").arg(mode, shape)));

            const QPoint span = to - from;
            // A box needs only its end point, so all eight moves go there. A brush needs a path:
            // with a span of (479, 269) the first step is (59.875, 33.625), rounded to (60, 34),
            // and the eighth lands on the end point.
            for (int k = 1; k <= 8; ++k) {
                const QPoint point = shape == QLatin1String("box")
                    ? to
                    : from + QPoint(int(std::lround(k * span.x() * 0.125)), int(std::lround(k * span.y() * 0.125)));
                mouseOnOverlay(s, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
            }
            mouseOnOverlay(s, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
            // Another tool is chosen and the pointer moved outside the selection, so that nothing
            // that follows the pointer stands over the area grabbed next.
            model.setTool(toolIndex(capture::annot::Kind::Rect));
            mouseOnOverlay(s, QEvent::MouseMove, QPoint(w / 16, h / 16), Qt::NoButton, Qt::NoButton);
            pump(400);
            frameShown();
            frameShown();

            const capture::annot::Document document = model.document();
            // Exactly one item more, and the newest is a redaction whose stored mode is the wanted
            // one; a press that was ignored or drew twice fails.
            const bool drawn = int(document.items.size()) == itemsBefore + 1
                && document.items.last().kind == capture::annot::Kind::Redact
                && capture::annot::redactModeName(document.items.last().style.redact) == mode;
            report(allPassed_, drawn, QStringLiteral("%1: drawn as asked").arg(label));

            const QImage copy = model.flatten().convertToFormat(QImage::Format_RGB32);
            const QRect area = s.screen->annotationArea();
            // The crop is relative to the annotation area, so it is shifted by that area's corner
            // into the monitor's pixels; an empty area means no shift.
            const QRect place = document.crop.translated(area.isEmpty() ? QPoint() : area.topLeft());
            // A copy of another place or size could not be laid over the frozen picture pixel for
            // pixel, so the comparison is skipped and reported as failed.
            if (!drawn || place != selection || copy.size() != selection.size()) {
                report(allPassed_, false,
                    QStringLiteral("%1: the copy is the selection (%2x%3 at %4,%5)")
                        .arg(label)
                        .arg(copy.width())
                        .arg(copy.height())
                        .arg(place.left())
                        .arg(place.top()));
            } else {
                // What the screen should show is the frozen picture with the copy laid in at the
                // selection. Source mode replaces the pixels instead of blending them.
                QImage expected = frozen.copy();
                {
                    QPainter painter(&expected);
                    painter.setCompositionMode(QPainter::CompositionMode_Source);
                    painter.drawImage(selection.topLeft(), copy);
                }
                const QList<QRect> items{
                    namedArea(s, "captureToolbar"), namedArea(s, "annotateToolHint"), namedArea(s, "captureSizeBox")};
                grab = grabScreen(s.rect);
                // Exact inside, since the overlay and the copy must agree to the last bit; around
                // the selection the same expected picture is dimmed and a tolerance of 2 allowed.
                const Difference inside = countDifferences(grab, expected, inner, 1, 0, items);
                Difference around;
                const QRect bands[] = {QRect(QPoint(0, 0), QPoint(w - 1, outer.top() - 1)),
                    QRect(QPoint(0, outer.bottom() + 1), QPoint(w - 1, h - 1)),
                    QRect(QPoint(0, outer.top()), QPoint(outer.left() - 1, outer.bottom())),
                    QRect(QPoint(outer.right() + 1, outer.top()), QPoint(w - 1, outer.bottom()))};
                for (const QRect& band : bands) {
                    const Difference d
                        = countDifferences(grab, expected, band & QRect(0, 0, w, h), dimFactor(), 2, items);
                    around.count += d.count;
                    around.bounds |= d.bounds;
                }
                const auto text = [](const Difference& d) {
                    return d.count ? QStringLiteral("%1 px differ, at %2").arg(d.count).arg(rectText(d.bounds))
                                   : QStringLiteral("0 px differ");
                };
                report(allPassed_, inside.count == 0,
                    QStringLiteral("%1: the selection shows what is copied: %2").arg(label, text(inside)));
                report(allPassed_, around.count == 0,
                    QStringLiteral("%1: around it the frozen picture, dimmed: %2").arg(label, text(around)));
                if (inside.count || around.count) {
                    const QString stem = QStringLiteral("redact-%1-%2").arg(mode, shape);
                    savePicture(grab, output_.filePath(stem + QStringLiteral("-screen.png")));
                    savePicture(expected, output_.filePath(stem + QStringLiteral("-expected.png")));
                }
            }
            // The next redaction's pressed check compares with the plain frozen picture, so this
            // one must be gone by then.
            model.undo();
        }
    }
    // Leaves the overlay with no tool and the pointer outside the selection for the mirror check
    // that follows in round().
    model.setTool(-1);
    mouseOnOverlay(s, QEvent::MouseMove, QPoint(w / 16, h / 16), Qt::NoButton, Qt::NoButton);
    pump(200);
}

// The overlay as another program mirrors it: a client of its own redirects the
// overlay's window through the Composite extension and reads its pixmap, cut
// to the monitor's size. Painted over first, the pixmap holds the overlay's
// own drawing only once the overlay has drawn itself again.
QImage PixelCheck::mirror(const Monitor& m, bool whole)
{
    const auto mirrored = platform::WindowMirror::open(platform::WindowId(m.overlay->winId()));
    if (!mirrored)
        return {};
    // The wait gives the overlay time to draw itself again. With the fault wanted the pixmap is
    // read at once, to show that the check notices missing drawing.
    if (!faultWanted("overlay-pixels-mirror")) {
        pump(100);
        frameShown();
    }
    const QImage picture = whole ? mirrored->read() : mirrored->read({0, 0, m.rect.width(), m.rect.height()});
    return picture;
}

// Compares what another program would read of each overlay with what the screen shows, without
// tolerance or exclusions. The events go to the selected monitor's overlay, whichever monitor is
// being compared.
void PixelCheck::mirrors(int r, const Monitor& s)
{
    for (std::size_t k = 0; k < monitors_.size(); ++k) {
        const Monitor& m = monitors_[k];
        const int w = m.rect.width();
        const int h = m.rect.height();
        const QString label = QStringLiteral("round %1, monitor %2").arg(r).arg(k);
        // The x alternates between two neighbouring pixels, so the moves for consecutive monitors
        // are not to the same place.
        mouseOnOverlay(s, QEvent::MouseMove, QPoint(int(k % 2) + s.rect.width() / 16, s.rect.height() / 16),
            Qt::NoButton, Qt::NoButton);
        pump(100);
        const QImage screen = grabScreen(m.rect);
        const QImage mirrored = mirror(m, false);
        pump(50);
        // A mirror that could not be read counts as differing in all of the monitor's pixels.
        const std::int64_t differing = mirrored.isNull()
            ? std::int64_t(w) * h
            : countDifferences(mirrored, screen, QRect(0, 0, w, h), 1, 0, {}).count;
        report(allPassed_, differing == 0,
            QStringLiteral("%1: the service's mirror of the overlay is the overlay: %2 px differ")
                .arg(label)
                .arg(differing));
        const qreal dpr = m.overlay->devicePixelRatio();
        const QSize buffer(qRound(m.overlay->width() * dpr), qRound(m.overlay->height() * dpr));
        // Logged for information and never reported as a check: when the window is larger than its
        // monitor, squeezing the whole of it into the monitor's size shows what leaving out the
        // cut would cost.
        if (buffer != QSize(w, h)) {
            const QImage whole = mirror(m, true);
            pump(50);
            if (!whole.isNull())
                logLine(QStringLiteral("%1: a mirror of the whole window (no rcSource) would differ in %2 px")
                            .arg(label)
                            .arg(countDifferences(whole.scaled(w, h), screen, QRect(0, 0, w, h), 1, 0, {}).count));
        }
    }
}

// A round leaves the capture closed again, ready for the next toggle. Failed comparisons still
// return true, so the later rounds run and report too.
bool PixelCheck::round(int r)
{
    // The noise has to be on top before the overlays open, because the overlays freeze what is on
    // screen at that moment.
    for (Monitor& m : monitors_)
        m.noiseWindow->raise();
    pump(100);
    frameShown();
    if (!openOverlays()) {
        report(allPassed_, false, QStringLiteral("round %1: the real overlays came up over the noise").arg(r));
        return false;
    }
    // With two monitors, rounds 1, 2 and 3 select on monitors 0, 1 and 0, so the last round
    // returns to the first monitor after the others have had theirs.
    const Monitor& s = monitors_[std::size_t((r - 1) % int(monitors_.size()))];
    const int w = s.rect.width();
    const int h = s.rect.height();
    const QRect selection = selectionOn(w, h);
    // The wanted fault ends the drag one pixel short, which the comparison with the intended
    // selection must notice.
    const QPoint end = selection.bottomRight() - (faultWanted("overlay-pixels-selection") ? QPoint(1, 0) : QPoint());
    mouseOnOverlay(s, QEvent::MouseButtonPress, selection.topLeft(), Qt::LeftButton, Qt::LeftButton);
    mouseOnOverlay(s, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
    mouseOnOverlay(s, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    // Takes the pointer out of the selection, so that what follows it does not stand over the
    // middle that must match exactly.
    mouseOnOverlay(s, QEvent::MouseMove, QPoint(w / 16, h / 16), Qt::NoButton, Qt::NoButton);
    const capture::ScreenRect made = session_->selection();
    report(allPassed_, made.screen == s.screen->index() && made.rect == selection,
        QStringLiteral("round %1: the selection made on monitor %2").arg(r).arg(s.screen->index()));
    pump(300);
    frameShown();
    frameShown();
    for (std::size_t k = 0; k < monitors_.size(); ++k)
        checkMonitor(r, int(k), s);
    // Runs before the mirrors and undoes its items, so both checks start from the same plain
    // selection.
    if (r == 1 && redact_)
        redactions(s);
    if (r == 1)
        mirrors(r, s);
    // The session and the overlay pointers are not used after this until the next opening finds
    // them anew.
    session_->act(CaptureSession::Cancel);
    waitFor([this] { return captureIdle(*capture_); });
    pump(200);
    return true;
}

int PixelCheck::run()
{
    output_ = QDir(valueAfter(arguments_, QStringLiteral("--preview-capture-tools"), QStringLiteral(".")));
    QDir().mkpath(output_.path());
    redact_ = arguments_.contains(QLatin1String("--redact"));
    if (!findMonitors()) {
        report(allPassed_, false, QStringLiteral("the monitors' rectangles"));
        return 4;
    }
    if (!showNoise()) {
        report(allPassed_, false, QStringLiteral("a noise window on every monitor"));
        closeNoise();
        return 4;
    }
    pump(300);
    frameShown();

    // Made only once the noise is on screen, so that pre-warming and the captures all happen over
    // it.
    capture_ = quietCapture(engine_, released_);
    if (arguments_.contains(QLatin1String("--prewarmed"))) {
        capture_->prewarmIn(0);
        report(allPassed_, waitFor([this] { return released_; }),
            QStringLiteral("the overlays prewarmed, their graphics let go of"));
    }
    // One more than the monitors, so that even a single monitor is opened twice and reused
    // overlays are checked as well as new ones.
    const int rounds = int(monitors_.size()) + 1;
    int r = 1;
    // The first round whose overlays do not come up ends the loop, as its false result leaves no
    // overlays to work with.
    while (r <= rounds && round(r))
        ++r;
    closeNoise();
    logLine(QStringLiteral("overlay pixel checks: %1")
                .arg(allPassed_ ? QStringLiteral("passed") : QStringLiteral("failed")));
    // The controller goes before the engine it was made with.
    capture_.reset();
    engine_.reset();
    return allPassed_ ? 0 : 4;
}

} // namespace

int runOverlayPixels(const QStringList& arguments)
{
    PixelCheck check(arguments);
    return check.run();
}

} // namespace qx::captureplugin::preview
