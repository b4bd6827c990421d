#include "capture/screen/capture.h"

#include "capture/annotation/annotation_package.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/pins/capture_history.h"
#include "capture/screen/capture_save.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_util.h"
#include "capture/screen/element_reader.h"
#include "capture/screen/grabber.h"
#include "capture/screen/hover_sources.h"
#include "capture/screen/rounded_corners.h"
#include "capture/screen/window_list.h"
#include "capture/settings/event_log.h"
#include "capture/settings/native_pickers.h"
#include "qx/platform/cursor_image.h"
#include "qx/platform/overlay_window.h"
#include "qx/platform/screen.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"

#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QUuid>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

constexpr int hiddenMs = 200;
constexpr int remakeMs = 300;
constexpr int trimMs = 1500;
constexpr int releaseMs = 120000;
constexpr int grabRetryMs = 10;
constexpr int grabRetries = 100; // 1 s

qint64 pageFaults()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return qint64(usage.ru_minflt) + usage.ru_majflt;
}

// Seconds since this process was made, from /proc; -1 when unknown.
qint64 secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    constexpr int startTimeField = 19; // field 22 counted from the state (field 3)
    if (fields.size() <= startTimeField)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    const double started = fields[startTimeField].toDouble() / ticks;
    const double now = uptime.readAll().split(' ').value(0).toDouble();
    return now >= started ? qint64(now - started) : -1;
}

bool firstCapture = true;
QElapsedTimer sinceLastCapture;

QString sizeText(const QSize& size)
{
    return size.isEmpty() ? QString() : QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

int quickModeFor(int purpose)
{
    switch (purpose) {
    case Capture::Text:
    case Capture::Table:
    case Capture::Translate:
        return 1;
    case Capture::PinShot:
        return 2;
    case Capture::CopyShot:
        return 3;
    case Capture::RecordArea:
        return 4;
    case Capture::LongShot:
        return 5;
    default:
        return 0;
    }
}

QRect toQRect(const platform::screen::Rect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

} // namespace

struct Capture::Impl {
    struct Overlay {
        QPointer<QScreen> screen;
        CaptureScreen* model = nullptr;
        QPointer<QQuickWindow> window;
        QRect nativeRect; // desktop pixels
        QRect workArea;
        bool cloaked = false;
        bool graphicsHeld = false;
        int closingFrames = 0;
    };

    struct LastShot {
        QImage picture;
        QPoint position;
        QByteArray project;
        std::uint32_t clipboardSequence = 0;
        QString id;
    };

    Capture* q = nullptr;
    QQmlEngine* engine = nullptr;
    Callbacks callbacks;
    CaptureSession session;
    std::unique_ptr<Grabber> grabber;
    std::vector<Overlay> overlays;
    std::vector<Grabber::Shot> shots;
    WindowList windows;
    std::unique_ptr<ElementReader> elements;
    State state = Idle;
    int purpose = Plain;
    int nowTarget = 0;
    std::optional<CaptureSession::Action> nowAction;
    bool includeCursor = false;
    bool hdrFile = false;
    bool controlsUia = true;
    int delaySeconds = 5;
    bool magnifier = true;
    bool keepLast = true;
    LastShot lastShot;
    CaptureHistory history;
    std::jthread saveThread;

    QSet<QScreen*> watchedScreens;
    QTimer hiddenTimer;
    QTimer remakeTimer;
    QTimer trimTimer;
    QTimer releaseTimer;
    QTimer keyboardTimer;
    int keyboardTries = 0;
    bool keyboardHeld = false;

    QElapsedTimer hotkeyClock;
    QElapsedTimer sessionClock;
    qint64 faultsAtStart = 0;
    qint64 grabMs = -1;
    qint64 begunMs = -1;
    qint64 shownMs = -1;
    qint64 overlayUpMs = -1;
    qint64 faultsToUp = -1;
    bool overlaysMade = false;
    bool graphicsMade = false;
    int hdrShots = 0;
    bool overlayUp = false;
    QString grabLog;

    // ---- overlays ----

    QRect nativeRectOf(QScreen* screen, const std::vector<platform::screen::Monitor>& monitors, QRect* workArea) const
    {
        const std::string name = screen->name().toStdString();
        for (const platform::screen::Monitor& m : monitors) {
            if (m.name == name) {
                *workArea = toQRect(m.workArea);
                return toQRect(m.rect);
            }
        }
        const QRect logical = screen->geometry();
        const double dpr = screen->devicePixelRatio();
        const QRect native(QPoint(int(std::lround(logical.x() * dpr)), int(std::lround(logical.y() * dpr))),
            QSize(int(std::lround(logical.width() * dpr)), int(std::lround(logical.height() * dpr))));
        *workArea = native;
        for (const platform::screen::Monitor& m : monitors) {
            if (toQRect(m.rect) == native)
                *workArea = toQRect(m.workArea);
        }
        return native;
    }

    void makeOverlays()
    {
        const std::vector<platform::screen::Monitor> monitors = platform::screen::monitors();
        const QList<QScreen*> screens = QGuiApplication::screens();
        for (int i = 0; i < screens.size(); ++i) {
            QScreen* screen = screens[i];
            if (!watchedScreens.contains(screen)) {
                watchedScreens.insert(screen);
                QObject::connect(screen, &QScreen::geometryChanged, q, [this] { remakeTimer.start(); });
                QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, q, [this] { remakeTimer.start(); });
                QObject::connect(screen, &QObject::destroyed, q, [this, screen] { watchedScreens.remove(screen); });
            }
            auto* model = new CaptureScreen(i, q);
            QQmlComponent component(engine);
            component.setData("import Quillet\nCaptureOverlay {}\n", QUrl());
            QObject* object = component.isReady()
                ? component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(&session)},
                    {QStringLiteral("screenModel"), QVariant::fromValue(model)}})
                : nullptr;
            auto* window = qobject_cast<QQuickWindow*>(object);
            if (!window) {
                qWarning().noquote() << "Screen capture: no overlay window:" << component.errorString();
                delete object;
                delete model;
                continue;
            }
            if (callbacks.nameWindow)
                callbacks.nameWindow(window, QStringLiteral("capture-overlay-%1").arg(i));
            platform::overlay::prepare(window);
            window->setScreen(screen);
            window->setGeometry(screen->geometry());
            Overlay overlay;
            overlay.screen = screen;
            overlay.model = model;
            overlay.window = window;
            overlay.nativeRect = nativeRectOf(screen, monitors, &overlay.workArea);
            QObject::connect(window, &QQuickWindow::widthChanged, q, [this, window] { refit(window); });
            QObject::connect(window, &QQuickWindow::heightChanged, q, [this, window] { refit(window); });
            QPointer<QQuickWindow> guarded(window);
            QObject::connect(
                window, &QQuickWindow::frameSwapped, q,
                [this, guarded] {
                    if (guarded)
                        frameDrawn(guarded);
                },
                Qt::QueuedConnection);
            model->place(overlay.nativeRect, window->devicePixelRatio(), window->size());
            window->create();
            overlays.push_back(overlay);
        }
    }

    Overlay* overlayOf(QQuickWindow* window)
    {
        for (Overlay& o : overlays) {
            if (o.window == window)
                return &o;
        }
        return nullptr;
    }

    Overlay* overlayForScreen(int index)
    {
        for (Overlay& o : overlays) {
            if (o.model->index() == index && o.window)
                return &o;
        }
        return nullptr;
    }

    void refit(QQuickWindow* window)
    {
        if (Overlay* o = overlayOf(window); o && !o->nativeRect.isEmpty())
            o->model->place(o->nativeRect, window->devicePixelRatio(), window->size());
    }

    void destroyOverlays()
    {
        for (Overlay& o : overlays) {
            delete o.window.data();
            delete o.model;
        }
        overlays.clear();
    }

    QQuickWindow* overlayAtCursor() const
    {
        const auto pointer = platform::queryPointer();
        QQuickWindow* first = nullptr;
        for (const Overlay& o : overlays) {
            if (!o.window || !o.window->isVisible())
                continue;
            if (!first)
                first = o.window;
            if (pointer && o.nativeRect.contains(pointer->position.x, pointer->position.y))
                return o.window;
        }
        return first;
    }

    void showOverlays()
    {
        state = Shown;
        graphicsMade = false;
        std::optional<platform::PointerState> pointer = platform::queryPointer();
        int pointerScreen = -1;
        QPoint pointerAt;
        for (Overlay& o : overlays) {
            if (!o.window || !o.model->hasImage())
                continue;
            graphicsMade = graphicsMade || !o.graphicsHeld;
            o.window->setPersistentGraphics(true);
            o.window->setPersistentSceneGraph(true);
            o.window->setScreen(o.screen);
            o.window->setGeometry(o.screen ? o.screen->geometry() : o.window->geometry());
            o.model->place(o.nativeRect, o.window->devicePixelRatio(), o.window->size());
            o.cloaked = true;
            platform::overlay::cloak(o.window, true);
            o.window->show();
            const QSize device = snappedSize(o.nativeRect.size(), 1.0);
            platform::overlay::placeOnTop(
                o.window, o.nativeRect.x(), o.nativeRect.y(), device.width(), device.height());
            if (pointer && o.nativeRect.contains(pointer->position.x, pointer->position.y)) {
                pointerScreen = o.model->index();
                pointerAt = QPoint(pointer->position.x, pointer->position.y) - o.nativeRect.topLeft();
            }
        }
        if (QQuickWindow* front = overlayAtCursor()) {
            front->requestActivate();
            startKeyboardGrab();
        }
        shownMs = hotkeyClock.elapsed();
        if (pointerScreen >= 0)
            session.pointerMoved(pointerScreen, pointerAt);
        if (purpose != Plain)
            session.showNotice(quickHint(purpose));
        if (nowAction) {
            const CaptureSession::Action action = *nowAction;
            nowAction.reset();
            QTimer::singleShot(0, q, [this, action] {
                if (state == Shown && session.hasSelection())
                    session.act(action);
            });
        }
    }

    void startKeyboardGrab()
    {
        keyboardTries = 0;
        keyboardHeld = false;
        keyboardTimer.start();
        tryKeyboard();
    }

    void tryKeyboard()
    {
        if (state != Shown) {
            keyboardTimer.stop();
            return;
        }
        QQuickWindow* front = overlayAtCursor();
        if (front && platform::overlay::grabKeyboard(front)) {
            keyboardHeld = true;
            keyboardTimer.stop();
            front->requestActivate();
            return;
        }
        if (++keyboardTries >= grabRetries) {
            keyboardTimer.stop();
            qWarning("Screen capture: the keyboard could not be grabbed; Esc works only while the overlay has "
                     "the focus, the right button always backs out");
        }
    }

    void releaseKeyboard()
    {
        keyboardTimer.stop();
        if (keyboardHeld)
            platform::overlay::releaseKeyboard();
        keyboardHeld = false;
    }

    void frameDrawn(QQuickWindow* window)
    {
        Overlay* o = overlayOf(window);
        if (!o)
            return;
        o->graphicsHeld = true;
        if (!o->cloaked)
            return;
        if (state != Closing) {
            o->cloaked = false;
            platform::overlay::cloak(window, false);
            const bool allRevealed = std::none_of(overlays.begin(), overlays.end(),
                [](const Overlay& x) { return x.window && x.window->isVisible() && x.cloaked; });
            if (allRevealed && !overlayUp) {
                overlayUp = true;
                overlayUpMs = hotkeyClock.elapsed();
                sessionClock.start();
                faultsToUp = pageFaults() - faultsAtStart;
                qInfo().noquote()
                    << QStringLiteral("Screen capture: overlay up %1 ms after the request").arg(overlayUpMs);
                if (callbacks.overlayShown)
                    callbacks.overlayShown();
            }
            return;
        }
        if (o->closingFrames > 1) {
            --o->closingFrames;
            window->update();
            return;
        }
        o->closingFrames = 0;
        if (std::none_of(overlays.begin(), overlays.end(), [](const Overlay& x) { return x.closingFrames > 0; }))
            afterOverlaysHidden();
    }

    void closeOverlays()
    {
        for (Overlay& o : overlays) {
            o.model->setImage(QImage());
            if (o.window && o.window->isVisible()) {
                o.cloaked = true;
                platform::overlay::cloak(o.window, true);
                o.closingFrames = 2;
                o.window->update();
            }
        }
        shots.clear();
        windows.clear();
        hiddenTimer.start();
        if (std::none_of(overlays.begin(), overlays.end(), [](const Overlay& x) { return x.closingFrames > 0; }))
            afterOverlaysHidden();
    }

    void afterOverlaysHidden()
    {
        if (state != Closing)
            return;
        hiddenTimer.stop();
        releaseKeyboard();
        for (Overlay& o : overlays) {
            o.closingFrames = 0;
            if (o.window && o.window->isVisible())
                o.window->hide();
            if (o.window && o.cloaked)
                platform::overlay::cloak(o.window, false);
            o.cloaked = false;
        }
        state = Idle;
        trimTimer.start();
        if (callbacks.captureEnded)
            callbacks.captureEnded();
    }

    // Hidden overlays give their scene graphs back, and the grabber goes,
    // a while after the last capture.
    void releaseGraphics()
    {
        if (state != Idle)
            return;
        bool released = false;
        for (Overlay& o : overlays) {
            if (!o.window || o.window->isVisible() || !o.graphicsHeld)
                continue;
            o.window->setPersistentSceneGraph(false);
            o.window->setPersistentGraphics(false);
            o.window->releaseResources();
            o.graphicsHeld = false;
            released = true;
        }
        if (grabber) {
            grabber.reset();
            released = true;
        }
        if (released && callbacks.trimMemory)
            callbacks.trimMemory();
    }

    void remakeOverlays()
    {
        if (state == Preparing || state == Shown)
            session.act(CaptureSession::Cancel);
        if (state != Idle) {
            remakeTimer.start();
            return;
        }
        destroyOverlays();
        if (grabber)
            grabber->refresh();
    }

    // ---- starting ----

    static QString quickHint(int purpose)
    {
        switch (purpose) {
        case Text:
            return tr("识别文字：拖选区域，或单击窗口 · Esc 取消");
        case Table:
            return tr("识别表格：拖选表格区域，或单击窗口 · Esc 取消");
        case Translate:
            return tr("截图翻译：拖选区域，或单击窗口 · Esc 取消");
        case PinShot:
            return tr("截图并贴图：拖选区域，或单击窗口 · Esc 取消");
        case CopyShot:
            return tr("截图并复制：拖选区域，或单击窗口 · Esc 取消");
        case RecordArea:
            return tr("录屏：拖选要录的区域，或单击窗口 · Esc 取消");
        case LongShot:
            return tr("长截图：拖选要滚动的区域，或单击窗口 · Esc 取消");
        default:
            return {};
        }
    }

    Grabber& grabberMade()
    {
        if (!grabber)
            grabber = std::make_unique<Grabber>();
        return *grabber;
    }

    void drawCursor()
    {
        std::unique_ptr<platform::cursor::CursorReader> reader = platform::cursor::CursorReader::open();
        platform::cursor::CursorImage image;
        int x = 0, y = 0;
        if (!reader || !reader->current(&image) || !reader->position(&x, &y) || image.width <= 0 || image.height <= 0)
            return;
        const QImage cursor(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height,
            image.width * 4, QImage::Format_ARGB32_Premultiplied);
        for (Grabber::Shot& shot : shots) {
            if (!shot.rect.contains(x, y) || shot.image.isNull())
                continue;
            const bool drawn = drawCursorImage(
                shot.image, QPoint(x, y) - shot.rect.topLeft(), cursor.copy(), QPoint(image.hotX, image.hotY));
            qInfo().noquote() << QStringLiteral("Screen capture: mouse cursor %1 (handle %2) at %3,%4")
                                     .arg(drawn ? QStringLiteral("drawn") : QStringLiteral("not drawn"))
                                     .arg(image.serial)
                                     .arg(x)
                                     .arg(y);
        }
    }

    void start(int why)
    {
        if (QGuiApplication::screens().isEmpty())
            return;
        trimTimer.stop();
        releaseTimer.stop();
        if (callbacks.captureStarting)
            callbacks.captureStarting();
        purpose = why;
        hotkeyClock.start();
        session.setToolStyles(annot::parseToolStyles(callbacks.toolStyles ? callbacks.toolStyles() : QString()));
        session.setLastTool(callbacks.lastTool ? callbacks.lastTool() : QString());
        faultsAtStart = pageFaults();
        overlayUp = false;
        overlayUpMs = -1;
        faultsToUp = -1;
        grabLog.clear();
        shots = grabberMade().grab(&grabLog, hdrFile);
        if (includeCursor)
            drawCursor();
        grabMs = hotkeyClock.elapsed();
        hdrShots = int(std::count_if(shots.begin(), shots.end(), [](const Grabber::Shot& s) { return s.hdr; }));

        std::vector<WindowHandle> own;
        for (const Overlay& o : overlays) {
            if (o.window)
                own.push_back(WindowHandle(o.window->winId()));
        }
        windows = listWindows(own);

        overlaysMade = overlays.empty();
        if (overlays.empty())
            makeOverlays();
        if (overlays.empty()) {
            shots.clear();
            windows.clear();
            return;
        }
        QList<CaptureScreen*> joined;
        for (Overlay& o : overlays) {
            const auto shot = std::find_if(shots.begin(), shots.end(),
                [&](const Grabber::Shot& s) { return s.rect == o.nativeRect && !s.image.isNull(); });
            if (!o.window || shot == shots.end()) {
                o.model->setImage(QImage());
                continue;
            }
            o.model->place(shot->rect, o.window->devicePixelRatio(), o.window->size());
            o.model->setWorkArea(o.workArea);
            o.model->setImage(shot->image);
            joined.append(o.model);
        }
        if (joined.isEmpty()) {
            qWarning("Screen capture: no monitor matched the overlays; made again");
            shots.clear();
            windows.clear();
            remakeTimer.start();
            return;
        }
        std::sort(
            joined.begin(), joined.end(), [](CaptureScreen* a, CaptureScreen* b) { return a->index() < b->index(); });

        HoverSources sources;
        sources.windows = windows.rects;
        sources.children = [this](std::size_t index) { return windows.childRects(int(index)); };
        if (controlsUia)
            sources.elements = [this](const QRect& global, QPoint point) { return elementsAt(global, point); };
        session.setMagnifier(magnifier);
        session.setSaveDirect(callbacks.saveFolder && !callbacks.saveFolder().isEmpty());
        session.setQuickMode(quickModeFor(purpose));
        session.begin(joined, sources);
        begunMs = hotkeyClock.elapsed();

        if (nowTarget != 0) {
            QRect target;
            if (nowTarget == 1) {
                // The desktop and the panels are never the window of a request.
                const auto plain = [this](int index) {
                    const auto facts = platform::windowFacts(windows.handle(index));
                    return !facts
                        || (facts->type != platform::WindowType::Desktop && facts->type != platform::WindowType::Dock);
                };
                int index = windows.indexOf(platform::foregroundWindow());
                if (index < 0 || !plain(index)) {
                    index = -1;
                    for (int i = 0; i < int(windows.rects.size()) && index < 0; ++i)
                        index = plain(i) ? i : -1;
                }
                if (index >= 0)
                    target = windows.rects[std::size_t(index)];
            }
            if (target.isEmpty()) {
                const auto pointer = platform::queryPointer();
                CaptureScreen* chosen = joined.first();
                for (CaptureScreen* s : joined) {
                    if (pointer && s->nativeRect().contains(pointer->position.x, pointer->position.y))
                        chosen = s;
                }
                target = chosen->nativeRect();
            }
            if (!session.selectRect(target))
                nowAction.reset();
        } else {
            nowAction.reset();
        }
        showOverlays();
    }

    // Element rectangles read from the picture around a point, desktop pixels.
    std::vector<QRect> elementsAt(const QRect& global, const QPoint& point)
    {
        for (const Overlay& o : overlays) {
            if (!o.nativeRect.contains(point) || !o.model->hasImage())
                continue;
            if (!elements)
                elements = ElementReader::start(q, [this] { session.refreshHover(); });
            const QPoint origin = o.nativeRect.topLeft();
            std::vector<QRect> found;
            for (const QRect& r :
                elements->elementsAt(o.model->image(), global.translated(-origin), o.model->dpr(), point - origin))
                found.push_back(r.translated(origin));
            return found;
        }
        return {};
    }

    // ---- finishing ----

    void reportCapture(CaptureSession::Action outcome, const QRect& selection)
    {
        QJsonArray refresh;
        QJsonArray dprs;
        for (const Overlay& o : overlays) {
            refresh.append(o.screen ? int(std::lround(o.screen->refreshRate())) : 0);
            dprs.append(o.model->dpr());
        }
        QString presented = QStringLiteral("copy");
        if (QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
            presented = QStringLiteral("software");
        else if (qEnvironmentVariableIsSet("QUILLET_CAPTURE_FLIP"))
            presented = QStringLiteral("flip");
        QSize chosen = selection.size();
        if (selection.isEmpty() && session.hasSelection())
            chosen = session.selection().rect.size();
        QJsonObject details;
        details.insert(QStringLiteral("overlay_up_ms"), overlayUpMs);
        details.insert(QStringLiteral("grab_ms"), grabMs);
        details.insert(QStringLiteral("begun_ms"), begunMs);
        details.insert(QStringLiteral("shown_ms"), shownMs);
        details.insert(QStringLiteral("page_faults"), overlayUp ? faultsToUp : -1);
        details.insert(QStringLiteral("refresh_hz"), refresh);
        details.insert(QStringLiteral("graphics"), QJsonArray());
        details.insert(QStringLiteral("presented"), presented);
        details.insert(QStringLiteral("monitors"), int(overlays.size()));
        details.insert(QStringLiteral("dpr"), dprs);
        details.insert(QStringLiteral("overlays_made"), overlaysMade);
        details.insert(QStringLiteral("graphics_made"), graphicsMade);
        details.insert(QStringLiteral("wgc"), 0);
        details.insert(QStringLiteral("hdr"), hdrShots);
        details.insert(QStringLiteral("magnifier"), magnifier);
        details.insert(QStringLiteral("windows_only"), session.windowsOnly());
        details.insert(QStringLiteral("copy_on_select"), session.copyOnSelect());
        details.insert(QStringLiteral("smart_prescan"), callbacks.smart.autoScan ? callbacks.smart.autoScan() : false);
        details.insert(QStringLiteral("first_since_start"), firstCapture);
        details.insert(QStringLiteral("seconds_since_start"), secondsSinceProcessStart());
        details.insert(QStringLiteral("seconds_since_last_capture"),
            sinceLastCapture.isValid() ? sinceLastCapture.elapsed() / 1000 : -1);
        details.insert(QStringLiteral("session_ms"), overlayUp ? sessionClock.elapsed() : -1);
        details.insert(QStringLiteral("outcome"), outcomeName(outcome));
        details.insert(QStringLiteral("selection"), sizeText(chosen));
        details.insert(QStringLiteral("stalls"), QJsonObject());
        details.insert(QStringLiteral("pointer"), QJsonObject());
        details.insert(QStringLiteral("cursor_shown"), QJsonObject());
        details.insert(QStringLiteral("vblank_gap_max_ms"), -1);
        details.insert(QStringLiteral("dwm_gap_max_ms"), -1);
        diagnostics::record(QStringLiteral("capture"), details);
        firstCapture = false;
        sinceLastCapture.start();
    }

    void keepLastShot(const QImage& picture, const QPoint& position, const QByteArray& project)
    {
        lastShot.picture = keepLast ? picture : QImage();
        lastShot.position = position;
        lastShot.project = keepLast ? project : QByteArray();
        lastShot.clipboardSequence = 0;
        lastShot.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void saveShot(const QImage& picture, const QString& path, std::shared_ptr<const HdrPixels> hdr)
    {
        const QString folder = callbacks.saveFolder ? callbacks.saveFolder() : QString();
        saveImage(saveThread, q, picture, path, callbacks.saveResult, folder, std::move(hdr));
    }

    void onFinished(CaptureSession::Action action, int screen, const QRect& rect)
    {
        if (state != Preparing && state != Shown)
            return;
        const int why = purpose;
        purpose = Plain;
        const bool recognition = why == Text || why == Table || why == Translate;
        QString path;
        if (action == CaptureSession::Save || action == CaptureSession::SavePdf) {
            Overlay* home = overlayForScreen(session.homeScreenOf({screen, rect}));
            if (!home)
                return;
            releaseKeyboard();
            const State before = state;
            state = InDialog;
            std::vector<QPointer<QQuickWindow>> disabled;
            for (Overlay& o : overlays) {
                if (o.window && &o != home && o.window->isVisible()) {
                    o.window->setFlag(Qt::WindowTransparentForInput, true);
                    disabled.push_back(o.window);
                }
            }
            path = askSavePath(home->window, action == CaptureSession::SavePdf, QString());
            for (const QPointer<QQuickWindow>& w : disabled) {
                if (w)
                    w->setFlag(Qt::WindowTransparentForInput, false);
            }
            state = before;
            if (path.isEmpty()) {
                if (home->window) {
                    home->window->requestActivate();
                    startKeyboardGrab();
                }
                return;
            }
            session.rememberSelection(session.toGlobal(screen, rect));
        }

        const int radius = CaptureSession::deliversPicture(action) ? session.cornerRadius() : 0;
        QImage picture;
        QPoint position;
        double dpr = 1.0;
        std::shared_ptr<const HdrPixels> hdr;
        const bool cuts = action != CaptureSession::Cancel && action != CaptureSession::Delay
            && action != CaptureSession::Long && action != CaptureSession::Record;
        if (action == CaptureSession::Long || action == CaptureSession::Record) {
            qInfo().noquote() << QStringLiteral("Screen capture: no %1 to hand the %2 region to")
                                     .arg(action == CaptureSession::Long ? QStringLiteral("long capture")
                                                                         : QStringLiteral("recorder"))
                                     .arg(sizeText(rect.size()));
        } else if (cuts && screen == CaptureScreen::spanning) {
            picture = session.desktopPicture().copy(rect);
            position = session.toGlobal(screen, rect).topLeft();
            if (Overlay* home = overlayForScreen(session.homeScreenOf({screen, rect})))
                dpr = home->model->dpr();
        } else if (cuts) {
            if (Overlay* o = overlayForScreen(screen); o && o->model->hasImage()) {
                picture = o->model->image().copy(rect);
                position = rect.topLeft() + o->nativeRect.topLeft();
                dpr = o->model->dpr();
                const auto shot = std::find_if(
                    shots.begin(), shots.end(), [&](const Grabber::Shot& s) { return s.rect == o->nativeRect; });
                const bool savesPlain = action == CaptureSession::Save || action == CaptureSession::SavePrevious;
                if (radius == 0 && savesPlain
                    && !QFileInfo(path).suffix().startsWith(QLatin1String("pdf"), Qt::CaseInsensitive)
                    && shot != shots.end() && shot->hdrPixels) {
                    auto cropped = std::make_shared<HdrPixels>(shot->hdrPixels->cropped(rect));
                    if (!cropped->isEmpty())
                        hdr = std::move(cropped);
                }
            }
        }
        QByteArray project;
        AnnotationModel* model = session.annotation();
        const bool annotatedHere = session.hasAnnotations() && session.annotationScreen() == screen;
        if (!picture.isNull() && annotatedHere && model->crop() == rect) {
            const QImage annotated = model->flatten();
            if (annotated.size() == picture.size()) {
                if (hdr) {
                    auto merged = std::make_shared<HdrPixels>(*hdr);
                    merged->mergeEdits(picture, annotated);
                    hdr = std::move(merged);
                }
                picture = annotated;
                const annot::Package package = model->exportDocument();
                project = annot::pack(package.document, package.picture, {});
            }
        }
        if (radius > 0 && !picture.isNull())
            picture = roundCorners(picture, radius);

        QString historyName;
        if (!picture.isNull() && history.limit() >= 1 && !history.folder().isEmpty() && !recognition) {
            HistoryShot entry;
            entry.name = QString::number(QDateTime::currentMSecsSinceEpoch());
            for (const Overlay& o : overlays) {
                if (!o.model->hasImage())
                    continue;
                if (o.model->index() == screen)
                    entry.screen = int(entry.screens.size());
                entry.screens.append({o.nativeRect, o.model->dpr(), o.model->image()});
            }
            entry.selection = rect;
            entry.spans = screen == CaptureScreen::spanning;
            if (annotatedHere)
                entry.doc = QJsonDocument(annot::writeDocument(model->document())).toJson(QJsonDocument::Compact);
            if (entry.screen >= 0 || (entry.spans && entry.screens.size() >= 2)) {
                historyName = entry.name;
                history.add(std::move(entry), QString());
            }
        }

        reportCapture(action, rect);
        elements.reset();
        if (session.toolStylesChanged() && callbacks.saveToolStyles)
            callbacks.saveToolStyles(annot::writeToolStyles(session.toolStyles()));
        if (callbacks.lastTool && callbacks.saveLastTool && session.lastToolName() != callbacks.lastTool())
            callbacks.saveLastTool(session.lastToolName());
        releaseKeyboard();
        state = Closing;
        session.end();
        closeOverlays();

        if (picture.isNull())
            return;
        const QRect area(position, picture.size());
        if (recognition) {
            if (why == Translate && callbacks.readTextThen)
                callbacks.readTextThen(picture, dpr, area, CaptureSession::OcrTranslate);
            else if (why == Table && callbacks.readTextThen)
                callbacks.readTextThen(picture, dpr, area, CaptureSession::OcrTable);
            else if (why == Text && callbacks.quickText)
                callbacks.quickText(picture, dpr, area);
            return;
        }
        keepLastShot(picture, position, project);
        const QString id = lastShot.id;
        const Lines lines;
        switch (action) {
        case CaptureSession::Save:
        case CaptureSession::SavePrevious:
        case CaptureSession::SavePdf:
            saveShot(picture, path, hdr);
            if (callbacks.keepShot)
                callbacks.keepShot(picture, project, lines);
            break;
        case CaptureSession::Pin:
        case CaptureSession::CopyPin:
            // A pin needs the pin manager; without one the shot is still kept or copied.
            if (action == CaptureSession::CopyPin ? bool(callbacks.copyShot) : bool(callbacks.keepShot)) {
                if (action == CaptureSession::CopyPin)
                    callbacks.copyShot(picture, project, id, lines);
                else
                    callbacks.keepShot(picture, project, lines);
            }
            break;
        case CaptureSession::Copy:
            if (callbacks.copyShot)
                callbacks.copyShot(picture, project, id, lines);
            break;
        case CaptureSession::Ocr:
            if (callbacks.readText)
                callbacks.readText(picture, dpr, area);
            break;
        case CaptureSession::OcrCopy:
        case CaptureSession::OcrSearch:
        case CaptureSession::OcrWeb:
        case CaptureSession::OcrTranslate:
        case CaptureSession::OcrTable:
            if (callbacks.readTextThen)
                callbacks.readTextThen(picture, dpr, area, action);
            break;
        case CaptureSession::Formula:
            if (callbacks.readFormula)
                callbacks.readFormula(picture, area);
            break;
        case CaptureSession::Hang:
            if (callbacks.hangShot)
                callbacks.hangShot(picture, project, lines);
            break;
        default:
            break;
        }
        if (callbacks.shotTaken)
            callbacks.shotTaken({picture, project, position, historyName, id, lastShot.clipboardSequence, nullptr});
    }

    bool busy() const { return false; }
};

Capture::Capture(QQmlEngine* engine, Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->q = this;
    d->engine = engine;
    d->callbacks = std::move(callbacks);
    d->hiddenTimer.setSingleShot(true);
    d->hiddenTimer.setInterval(hiddenMs);
    connect(&d->hiddenTimer, &QTimer::timeout, this, [this] { d->afterOverlaysHidden(); });
    d->remakeTimer.setSingleShot(true);
    d->remakeTimer.setInterval(remakeMs);
    connect(&d->remakeTimer, &QTimer::timeout, this, [this] { d->remakeOverlays(); });
    d->trimTimer.setSingleShot(true);
    d->trimTimer.setInterval(trimMs);
    connect(&d->trimTimer, &QTimer::timeout, this, [this] {
        if (d->state == Idle)
            d->releaseTimer.start();
    });
    d->releaseTimer.setSingleShot(true);
    d->releaseTimer.setInterval(releaseMs);
    connect(&d->releaseTimer, &QTimer::timeout, this, [this] { d->releaseGraphics(); });
    d->keyboardTimer.setInterval(grabRetryMs);
    connect(&d->keyboardTimer, &QTimer::timeout, this, [this] { d->tryKeyboard(); });

    CaptureSession& s = d->session;
    s.annotation()->setSmartHooks(d->callbacks.smart);
    connect(&s, &CaptureSession::finished, this,
        [this](CaptureSession::Action action, int screen, const QRect& rect) { d->onFinished(action, screen, rect); });
    connect(&s, &CaptureSession::colorCopied, this, [this](const QString& text) {
        if (d->callbacks.colorCopied)
            d->callbacks.colorCopied(text);
    });
    connect(&s, &CaptureSession::colorFormatChanged, this, [this](ColorFormat format) {
        if (d->callbacks.saveColorFormat)
            d->callbacks.saveColorFormat(colorFormatName(format));
    });
    connect(&s, &CaptureSession::windowsOnlyChanged, this, [this](bool on) {
        if (d->callbacks.saveWindowsOnly)
            d->callbacks.saveWindowsOnly(on);
    });
    connect(&s, &CaptureSession::cursorMoveRequested, this,
        [](const QPoint& global) { platform::overlay::warpPointer(global.x(), global.y()); });
    d->history.setCompletionHook([guard = QPointer<Capture>(this)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard] {
                if (guard && guard->d->callbacks.historyWritten)
                    guard->d->callbacks.historyWritten();
            },
            Qt::QueuedConnection);
    });
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this] { d->remakeTimer.start(); });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { d->remakeTimer.start(); });
}

Capture::~Capture()
{
    d->releaseKeyboard();
    d->session.end();
    d->destroyOverlays();
}

void Capture::toggle()
{
    switch (d->state) {
    case Idle:
        d->start(Plain);
        break;
    case Preparing:
    case Shown:
        d->session.act(CaptureSession::Cancel);
        break;
    default:
        break;
    }
}

void Capture::captureCopy()
{
    startQuick(CopyShot);
}
void Capture::capturePin()
{
    startQuick(PinShot);
}

void Capture::recognize(int kind)
{
    startQuick(kind == 1 ? Translate : kind == 2 ? Table : Text);
}

void Capture::record()
{
    startQuick(RecordArea);
}

void Capture::longScreenshot()
{
    if (d->state == Idle) {
        d->start(LongShot);
        return;
    }
    if (d->state != Preparing && d->state != Shown)
        return;
    if (d->purpose == LongShot) {
        d->session.act(CaptureSession::Cancel);
    } else if (d->purpose == Plain && d->session.hasSelection()) {
        d->session.act(CaptureSession::Long);
    } else {
        d->purpose = LongShot;
        d->session.setQuickMode(5);
        if (d->state == Shown)
            d->session.showNotice(Impl::quickHint(LongShot));
    }
}

void Capture::captureNow(int target, const QString& action)
{
    if (target == 0 || d->state != Idle)
        return;
    d->nowTarget = target;
    if (action == QLatin1String("copy"))
        d->nowAction = CaptureSession::Copy;
    else if (action == QLatin1String("save"))
        d->nowAction = CaptureSession::Save;
    else if (action == QLatin1String("pin"))
        d->nowAction = CaptureSession::Pin;
    else
        d->nowAction.reset();
    d->start(Plain);
    d->nowTarget = 0;
    if (d->state == Idle)
        d->nowAction.reset();
}

void Capture::startDelayed(int seconds)
{
    if (seconds > 0)
        d->delaySeconds = snapDelay(seconds);
}

bool Capture::pinKey()
{
    if (d->state == Idle)
        return false;
    if (d->state != Shown)
        return true;
    if (d->purpose != Plain && d->purpose != PinShot)
        startQuick(PinShot);
    else
        d->session.pinSelection();
    return true;
}

void Capture::pinLastShot()
{
}

void Capture::restoreDraft()
{
}

void Capture::prewarmIn(int)
{
}

void Capture::setKeepLastInMemory(bool keep)
{
    d->keepLast = keep;
    if (!keep) {
        d->lastShot.picture = QImage();
        d->lastShot.project.clear();
    }
}

std::vector<std::pair<const void*, std::size_t>> Capture::pixelRanges() const
{
    std::vector<std::pair<const void*, std::size_t>> ranges;
    const auto add = [&](const QImage& image) {
        if (!image.isNull() && image.sizeInBytes() > 0)
            ranges.emplace_back(image.constBits(), std::size_t(image.sizeInBytes()));
    };
    for (const Grabber::Shot& shot : d->shots)
        add(shot.image);
    add(d->lastShot.picture);
    return ranges;
}

void Capture::startQuick(QuickPurpose kind)
{
    if (kind == Plain)
        return;
    if (d->state == Idle) {
        d->start(kind);
        return;
    }
    if (d->state != Preparing && d->state != Shown)
        return;
    const int p = d->purpose;
    if (kind == p) {
        d->session.act(CaptureSession::Cancel);
        return;
    }
    const bool finishing = kind == PinShot || kind == CopyShot || kind == RecordArea || kind == LongShot;
    if (finishing && p == Plain && d->session.hasSelection()) {
        const CaptureSession::Action action = kind == PinShot ? CaptureSession::Pin
            : kind == CopyShot                                ? CaptureSession::Copy
            : kind == RecordArea                              ? CaptureSession::Record
                                                              : CaptureSession::Long;
        d->session.act(action);
        return;
    }
    if (!finishing && p == Plain)
        return;
    d->purpose = kind;
    d->session.setQuickMode(quickModeFor(kind));
    if (d->state == Shown)
        d->session.showNotice(Impl::quickHint(kind));
}

void Capture::setIncludeCursor(bool on)
{
    d->includeCursor = on;
}
void Capture::setHdrFile(bool on)
{
    d->hdrFile = on;
}
void Capture::setControlsUia(bool on)
{
    d->controlsUia = on;
}
void Capture::setDelaySeconds(int seconds)
{
    d->delaySeconds = snapDelay(seconds);
}

void Capture::setMagnifier(bool on)
{
    d->magnifier = on;
    d->session.setMagnifier(on);
}

void Capture::setHistoryFolder(const QString& folder)
{
    d->history.setFolder(folder);
}
void Capture::setHistoryLimit(int limit)
{
    d->history.setLimit(limit);
}
CaptureSession& Capture::session()
{
    return d->session;
}
Capture::State Capture::state() const
{
    return d->state;
}

QString Capture::askSavePath(QWindow* owner, bool pdf, const QString& suggestedName)
{
    const QString title = pdf ? tr("保存为 PDF") : tr("保存截图");
    const QList<shell::FileFilter> filters{{tr("PNG 图片"), QStringLiteral("*.png"), QStringLiteral("png")},
        {tr("PDF 文档"), QStringLiteral("*.pdf"), QStringLiteral("pdf")},
        {tr("JPEG 图片"), QStringLiteral("*.jpg;*.jpeg"), QStringLiteral("jpg")},
        {tr("BMP 图片"), QStringLiteral("*.bmp"), QStringLiteral("bmp")},
        {tr("TIFF 图片"), QStringLiteral("*.tif;*.tiff"), QStringLiteral("tiff")}};
    const int selected = pdf ? 1 : 0;
    const QString base = suggestedName.isEmpty()
        ? QFileInfo(defaultFileName(QDateTime::currentDateTime())).completeBaseName()
        : suggestedName;
    return shell::pickSaveFile(owner, title, base + QLatin1Char('.') + filters[selected].extension, filters, selected);
}

QString Capture::outcomeName(int action)
{
    static const char* const words[] = {"copied", "saved", "cancelled", "pinned", "ocr", "ocr", "ocr", "ocr", "long",
        "qr", "delay", "copied_pinned", "record", "saved", "saved", "ocr", "formula", "hung", "saved", "ocr"};
    if (action < 0 || action >= int(std::size(words)))
        return QStringLiteral("other");
    return QString::fromLatin1(words[action]);
}

} // namespace qx::capture
