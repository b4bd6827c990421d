// The long capture's own windows: the panel with its preview window, the
// four strips around the region and the run's Esc and Enter hotkeys.
#include "capture/longcapture/long_capture.h"

#include "capture/longcapture/capture_exclusion.h"
#include "capture/longcapture/scroll_dump.h"
#include "capture/recording/edge_windows.h"
#include "capture/uikit/asked_position.h"
#include "capture/uikit/window_drag.h"
#include "capture/uikit/window_functions.h"
#include "capture/util/capture_geometry.h"

#include "qx/platform/hotkeys.h"
#include "qx/platform/screen.h"

#include <QDebug>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <optional>

namespace qx::capture {

namespace {

constexpr int escapeId = 0x5701;
constexpr int enterId = 0x5702;
constexpr unsigned virtualEscape = 0x1B;
constexpr unsigned virtualReturn = 0x0D;
constexpr int releaseHiddenMs = 20000;
constexpr QRgb outline = 0x99999999; // premultiplied white at 60 %

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

// The strip thickness around a region on a monitor of that scale.
int stripThickness(double scale)
{
    const int whole = rounded(scale);
    return whole < 2 ? 2 : whole + 1;
}

std::optional<platform::screen::Monitor> monitorWithRect(const QRect& rect)
{
    for (const platform::screen::Monitor& m : platform::screen::monitors()) {
        if (QRect(m.rect.x, m.rect.y, m.rect.width, m.rect.height) == rect)
            return m;
    }
    return std::nullopt;
}

QScreen* screenNamed(const std::string& name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name().toStdString() == name)
            return screen;
    }
    return nullptr;
}

QSize physicalSize(const QWindow* window, double dpr)
{
    return QSize(rounded(window->width() * dpr), rounded(window->height() * dpr));
}

// Places the window's top-left at a physical point of the monitor shown by `screen`.
void moveToPhysical(QWindow* window, const QScreen* screen, const QRect& monitor, QPoint point, double dpr)
{
    const QPoint origin = screen->geometry().topLeft();
    moveWindowTo(window,
        QPoint(origin.x() + rounded((point.x() - monitor.x()) / dpr),
            origin.y() + rounded((point.y() - monitor.y()) / dpr)));
}

// Gives a hidden window's graphics back after a while; `released` follows.
void releaseWhenHidden(QQuickWindow* window, const std::function<void()>& released)
{
    auto* timer = new QTimer(window);
    timer->setSingleShot(true);
    timer->setInterval(releaseHiddenMs);
    QObject::connect(timer, &QTimer::timeout, window, [window, released] {
        if (window->isVisible())
            return;
        window->setPersistentSceneGraph(false);
        window->setPersistentGraphics(false);
        window->releaseResources();
        if (released)
            released();
    });
    QObject::connect(window, &QWindow::visibleChanged, timer, [window, timer](bool visible) {
        if (visible) {
            timer->stop();
            window->setPersistentSceneGraph(true);
            window->setPersistentGraphics(true);
        } else {
            timer->start();
        }
    });
}

// One strip: accent, with a light line along its outer side and its ends.
QImage stripPicture(QSize size, int side, QRgb accent)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(accent);
    const int w = size.width();
    const int h = size.height();
    const auto line = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                picture.setPixel(x, y, outline);
    };
    switch (side) {
    case 0: // top
        line(0, 0, w - 1, 0);
        line(0, 0, 0, h - 1);
        line(w - 1, 0, w - 1, h - 1);
        break;
    case 1: // bottom
        line(0, h - 1, w - 1, h - 1);
        line(0, 0, 0, h - 1);
        line(w - 1, 0, w - 1, h - 1);
        break;
    case 2: // left
        line(0, 0, 0, h - 1);
        break;
    default: // right
        line(w - 1, 0, w - 1, h - 1);
        break;
    }
    return picture;
}

} // namespace

bool screenFramesOnly()
{
    static const bool screen
        = std::getenv("QUILLET_TEST_SCREEN_FRAMES") != nullptr || std::getenv("QUILLET_TEST_BITBLT_FRAMES") != nullptr;
    return screen;
}

int panelShadowReach(QWindow* window)
{
    const bool round = win::roundedCornersFor(1);
    win::setShadow(window, round ? 0 : 1);
    return round ? 64 : 0;
}

QQuickWindow* LongCapture::showPanel()
{
    if (panel_)
        return panel_;
    QQmlComponent component(engine_, QUrl(QStringLiteral("qrc:/qt/qml/Quillet/LongCapturePanel.qml")));
    QObject* made = component.isReady() ? component.createWithInitialProperties(
                        {{QStringLiteral("capture"), QVariant::fromValue(static_cast<QObject*>(this))}})
                                        : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        qWarning().noquote() << "Long screenshot: no panel window:" << component.errorString();
        delete made;
        return nullptr;
    }
    panel_ = window;
    previewWindow_ = window->findChild<QQuickWindow*>(QStringLiteral("longCapturePreview"));
    for (QQuickWindow* w : {panel_.data(), previewWindow_.data()}) {
        if (!w)
            continue;
        releaseWhenHidden(w, callbacks_.released);
        w->create();
        win::disableTransitions(w);
        // Moves come many a drag: one update for all that came in one pass.
        for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
            connect(w, signal, &ownWindowsTimer_, qOverload<>(&QTimer::start));
        // Shown or hidden, it is kept out (or not) at once.
        connect(w, &QWindow::visibleChanged, this, &LongCapture::updateOwnWindows);
    }
    // Dragging the panel's heading, or the preview anywhere, moves it.
    new WindowDrag(panel_, gripOf(panel_->findChild<QQuickItem*>(QStringLiteral("longCaptureHeading"))));
    if (previewWindow_)
        new WindowDrag(previewWindow_, [](QPointF) { return true; });
    shadowReach_ = panelShadowReach(panel_);
    if (previewWindow_)
        panelShadowReach(previewWindow_);
    return panel_;
}

void LongCapture::placePanel(QRect region, QRect monitor)
{
    const auto info = monitorWithRect(monitor);
    QScreen* screen = info ? screenNamed(info->name) : nullptr;
    if (!screen || !panel_)
        return;
    panel_->setScreen(screen);
    const double dpr = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    const QRect work(info->workArea.x, info->workArea.y, info->workArea.width, info->workArea.height);
    const int gap = rounded(8 * dpr);
    const int t = stripThickness(dpr);
    const QRect bounds = work.adjusted(gap, gap, -gap, -gap);
    const QRect avoid = region.adjusted(-t, -t, t, t);

    const QSize panelSize = physicalSize(panel_, dpr);
    const QPoint panelAt = placeBesideAligned(avoid, panelSize, bounds, gap);
    moveToPhysical(panel_, screen, monitor, panelAt, dpr);
    if (previewWindow_)
        placePreview(avoid, QRect(panelAt, panelSize), bounds, screen, monitor, gap);
}

void LongCapture::placePreview(QRect avoid, QRect panel, QRect bounds, const QScreen* screen, QRect monitor, int gap)
{
    constexpr qreal smallestScale = 0.6;
    const double dpr = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    // The window less its picture box, in logical pixels: what a smaller box leaves.
    const QSize chrome = previewWindow_->size() - previewBox();
    const auto placed = [&](qreal scale) {
        const QSize logical = chrome + fullPreviewBox() * scale;
        const QSize size(rounded(logical.width() * dpr), rounded(logical.height() * dpr));
        const QPoint at = placeBeside(avoid, size, bounds, gap);
        // Beside the region but on the panel, it would hide the panel's switches
        // once shown: it goes beside the region and the panel together instead.
        return QRect(at, size).intersects(panel) ? QRect(placeBeside(avoid.united(panel), size, bounds, gap), size)
                                                 : QRect(at, size);
    };
    const auto free = [&](const QRect& r) { return !r.intersects(avoid) && !r.intersects(panel); };
    // Where the whole preview finds no room, a smaller one that does; else the
    // whole one, hidden until asked for.
    qreal scale = 1.0;
    QRect rect = placed(scale);
    for (qreal smaller = 0.95; !free(rect) && smaller >= smallestScale - 1e-9; smaller -= 0.05) {
        if (const QRect r = placed(smaller); free(r) && bounds.contains(r)) {
            scale = smaller;
            rect = r;
        }
    }
    if (!free(rect))
        rect = placed(scale = 1.0);
    if (!qFuzzyCompare(scale, previewScale_)) {
        previewScale_ = scale;
        emit changed();
    }
    panel_->setProperty("previewVisible", free(rect));
    moveToPhysical(previewWindow_, screen, monitor, rect.topLeft(), dpr);
}

void LongCapture::revealPanel()
{
    if (!run_ || run_->stop != 0 || !panel_ || panel_->isVisible())
        return;
    panel_->show();
    updateOwnWindows();
    panel_->raise();
}

void LongCapture::showEdges(QRect region, QRect monitor, double scale, bool onRegionToo)
{
    if (!edges_)
        edges_ = std::make_unique<recording::EdgeWindows>("QuilletLongCaptureEdge");
    const QVariant colour = panel_ ? panel_->property("edgeColor") : QVariant();
    const QColor accent = colour.value<QColor>();
    const QRgb opaque = qRgba(accent.red(), accent.green(), accent.blue(), 255);
    const EdgeStrips strips = edgeRects(region, monitor, stripThickness(scale));
    std::array<QRect, 4> rects{strips.top, strips.bottom, strips.left, strips.right};
    std::array<QImage, 4> pictures;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // A strip clipped onto the region (at the monitor's border) would be
        // left out of the region's screen pictures for good: the rows under it
        // would never be seen.
        if (!onRegionToo && rects[i].intersects(region))
            rects[i] = QRect();
        if (!rects[i].isEmpty())
            pictures[i] = stripPicture(rects[i].size(), int(i), opaque);
    }
    edges_->show(rects, pictures);
}

void LongCapture::hideWindows()
{
    if (edges_)
        edges_->hide();
    if (panel_)
        panel_->hide();
    // The preview's binding follows the panel, but a child window the window
    // manager mapped on its own is hidden here too.
    if (previewWindow_)
        previewWindow_->hide();
}

void LongCapture::registerHotkeys(bool on)
{
    if (!edges_)
        return;
    if (on && !hotkeysRegistered_) {
        if (!hotkeys_) {
            hotkeys_ = std::make_unique<platform::GlobalHotkeys>([this](int id) {
                if (id == escapeId)
                    cancel();
                else if (id == enterId)
                    finish();
            });
        }
        const bool escape
            = hotkeys_->registerKey(escapeId, platform::hotkey::noRepeat, virtualEscape) == platform::error::success;
        const bool enter
            = hotkeys_->registerKey(enterId, platform::hotkey::noRepeat, virtualReturn) == platform::error::success;
        if (!escape || !enter) {
            const auto word
                = [](bool ok) { return ok ? QStringLiteral("registered") : QStringLiteral("held by another program"); };
            qWarning().noquote() << QStringLiteral("Long screenshot: Esc %1, Enter %2").arg(word(escape), word(enter));
        }
        hotkeysRegistered_ = true;
    } else if (!on && hotkeysRegistered_) {
        hotkeys_->unregisterKey(escapeId);
        hotkeys_->unregisterKey(enterId);
        hotkeysRegistered_ = false;
    }
}

// The affinities record which windows lie on the region; the frame thread
// keeps them out of its frames by where the X server says they are, and
// learns where the visible panel and preview are for its park points and the
// kept top rows.
void LongCapture::updateOwnWindows()
{
    placementLooks_ = 0;
    keepOwnWindowsOut();
}

void LongCapture::keepOwnWindowsOut()
{
    // A window manager takes its time over a move, and Qt says nothing when
    // the manager finally carries it out: look often for a second, then now
    // and then for as long as a window is not where it was moved.
    constexpr int quickPlacementLooks = 50;
    constexpr int quickLookMs = 20;
    constexpr int slowLookMs = 250;
    const QRect region = run_ ? run_->region : QRect();
    std::vector<QRect> own;
    bool settled = true;
    for (QQuickWindow* w : {panel_.data(), previewWindow_.data()}) {
        if (!w)
            continue;
        settled = keepOutOfCapture(w, region, true, shadowReach_) && settled;
        if (const auto rect = w->isVisible() ? windowRect(w) : std::nullopt)
            own.push_back(*rect);
    }
    if (!settled)
        placementTimer_.start(placementLooks_++ < quickPlacementLooks ? quickLookMs : slowLookMs);
    keepEdgesOutOfCapture(edges_.get(), region, run_ != nullptr);
    if (!run_)
        return;
    std::lock_guard lock(run_->lock);
    run_->ownWindows = std::move(own);
    ++run_->ownWindowsVersion;
}

std::vector<platform::WindowId> LongCapture::ownWindowIds() const
{
    std::vector<platform::WindowId> ids;
    for (QQuickWindow* w : {panel_.data(), previewWindow_.data()}) {
        if (w && w->handle())
            ids.push_back(platform::WindowId(w->winId()));
    }
    if (edges_) {
        for (const auto& strip : edges_->windows()) {
            if (strip && strip->nativeId())
                ids.push_back(strip->nativeId());
        }
    }
    return ids;
}

void LongCapture::dumpPanel()
{
    if (!run_ || run_->dumpFolder.isEmpty() || !panel_ || !panel_->isVisible())
        return;
    scroll::ScrollDump::saveWindowPicture(run_->dumpFolder, QStringLiteral("panel.png"), panel_->grabWindow());
    if (previewWindow_ && previewWindow_->isVisible())
        scroll::ScrollDump::saveWindowPicture(
            run_->dumpFolder, QStringLiteral("preview.png"), previewWindow_->grabWindow());
}

} // namespace qx::capture
