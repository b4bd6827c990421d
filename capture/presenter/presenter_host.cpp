/*
 * Puts the presenter on the desktop: it makes the QML windows, answers the presenter's hooks and
 * follows its mode in modeStep, which shows, cloaks, raises and hides them. Windows are made when
 * Draw first needs them, stay hidden after Closed for the next use, and are deleted when the
 * monitors change. From Draw until Closed two watches on root window properties lead to putOnTop
 * and coverInk, at once or through a short timer and a limiter. Ink windows, presenter screens and
 * Qt's screen list share one index, which nearly every step here relies on.
 */
#include "capture/presenter/presenter_host.h"

#include "capture/presenter/presenter_qml.h"
#include "capture/presenter/shape_follower.h"
#include "capture/settings/ini_store.h"
#include "capture/uikit/window_drag.h"
#include "capture/uikit/window_functions.h"
#include "qx/platform/errors.h"
#include "qx/platform/pointer_catcher.h"
#include "qx/platform/root_watch.h"
#include "qx/platform/window_list.h"
#include "qx/platform/window_stacking.h"

#include <QCursor>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>

#include <unistd.h>

#include <utility>

namespace qx {

namespace {

using capture::Presenter;

constexpr int raiseDelayMs = 40;
// Each change restarts the timer, so the wait counts from the last one: changes at 0, 50 and 120
// ms give a single screenStep at 320 ms.
constexpr int screenSettleMs = 200;
constexpr int releaseAfterMs = 20000;
constexpr int toolbarTopGap = 12;
const QPoint toolbarInsideMargin(40, 20);

// A hidden window gives back its scene graph and graphics after a while.
void releaseWhenHidden(QQuickWindow* window, int ms, std::function<void()> released)
{
    // A child of the window, so the timer and its connections go when the window does.
    auto* timer = new QTimer(window);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    QObject::connect(window, &QWindow::visibleChanged, timer, [window, timer](bool visible) {
        if (visible) {
            // Showing the window again within the delay cancels the release, so a short break
            // costs no rebuilding of graphics.
            timer->stop();
            window->setPersistentGraphics(true);
            window->setPersistentSceneGraph(true);
        } else {
            timer->start();
        }
    });
    QObject::connect(timer, &QTimer::timeout, window, [window, released] {
        if (window->isVisible())
            return;
        // These flags ask Qt to keep the graphics of a hidden window, so they are cleared before
        // the release is asked for.
        window->setPersistentGraphics(false);
        window->setPersistentSceneGraph(false);
        window->releaseResources();
        if (released)
            released();
    });
}

QQuickWindow* createWindow(QQmlEngine* engine, const char* type, const QVariantMap& properties, const char* failure)
{
    QString error;
    QQuickWindow* window = createPresenterWindow(*engine, type, properties, &error);
    if (!window)
        qWarning("%s %s", failure, qPrintable(error));
    return window;
}

// The screen's rectangle in device pixels, where the X server keeps it.
QRect deviceRect(const QScreen* screen)
{
    const QRect g = screen->geometry();
    const double dpr = screen->devicePixelRatio();
    // Rounding brings back whole device pixels: 1536x864 at a ratio of 1.25 becomes 1920x1080. The
    // monitors hook takes only the size from here.
    return QRect(qRound(g.x() * dpr), qRound(g.y() * dpr), qRound(g.width() * dpr), qRound(g.height() * dpr));
}

QPoint devicePoint(QPoint logical)
{
    const QScreen* screen = QGuiApplication::screenAt(logical);
    // A point on no screen is scaled by 1 and so stays as it is.
    const double dpr = screen ? screen->devicePixelRatio() : 1.0;
    return QPoint(qRound(logical.x() * dpr), qRound(logical.y() * dpr));
}

bool intersects(const platform::WindowRect& a, const platform::WindowRect& b)
{
    // The comparisons are strict, so rectangles that only share an edge do not count: one ending
    // at x 1920 does not meet one starting there.
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

} // namespace

QQuickWindow* createPresenterWindow(QQmlEngine& engine, const char* type, const QVariantMap& properties, QString* error)
{
    QQmlComponent component(&engine);
    // The type name is pasted into a small QML document, so it must be the bare name of a type in
    // the module.
    component.setData(QByteArray("import Quillet\n") + type + " {}\n", QUrl(QStringLiteral("qrc:/presenter/host.qml")));
    // Passing the properties at creation lets the first bindings already see the presenter and the
    // screen. A component that is not ready at once counts as failed.
    QObject* made = component.isReady() ? component.createWithInitialProperties(properties) : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    // Covers two cases: nothing was made, or what was made is not a window. The second still needs
    // the delete below, which does nothing on null.
    if (!window) {
        if (error)
            *error = component.errorString();
        delete made;
        return nullptr;
    }
    // The alpha channel has to be asked for before the native window exists, since a later change
    // of format has no effect on it.
    QSurfaceFormat format = window->format();
    format.setAlphaBufferSize(8);
    window->setFormat(format);
    return window;
}

PresenterHost::PresenterHost(QQmlEngine* engine, QString iniPath, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_iniPath(std::move(iniPath))
{
    // Keeps the presenter's types, which the module registers on import, linked in.
    void (*volatile presenterTypes)() = &capture::registerPresenterQmlTypes;
    Q_UNUSED(presenterTypes);
    m_clock.start();
    // The hooks capture this and read m_iniPath when called, so they must not outlive the host;
    // the presenter that keeps them is a member.
    m_presenter.setHooks(hooks());
    m_raiseTimer.setSingleShot(true);
    m_raiseTimer.setInterval(raiseDelayMs);
    connect(&m_raiseTimer, &QTimer::timeout, this, &PresenterHost::raiseStep);
    connect(&m_presenter, &Presenter::modeChanged, this, &PresenterHost::modeStep);
    m_screenTimer.setSingleShot(true);
    m_screenTimer.setInterval(screenSettleMs);
    connect(&m_screenTimer, &QTimer::timeout, this, &PresenterHost::screenStep);
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        m_screenTimer.start();
    });
    // A removed screen needs no unwatching, as its connections end with the QScreen object.
    connect(qApp, &QGuiApplication::screenRemoved, this, [this] { m_screenTimer.start(); });
}

PresenterHost::~PresenterHost()
{
    // The QML windows point at m_presenter, a member, so they have to go here, before the members
    // are destroyed.
    removeWatches();
    deleteWindows();
}

void PresenterHost::watchScreen(QScreen* screen)
{
    // The timer's start() without arguments is chosen, so the new geometry is dropped and the
    // interval stays as set.
    connect(screen, &QScreen::geometryChanged, &m_screenTimer, qOverload<>(&QTimer::start));
    connect(screen, &QScreen::logicalDotsPerInchChanged, &m_screenTimer, qOverload<>(&QTimer::start));
}

Presenter::Hooks PresenterHost::hooks()
{
    Presenter::Hooks h;
    // Follows the order of QGuiApplication::screens(), as screenAtCursor and makeWindows do; a
    // different order would put ink on the wrong monitor.
    h.monitors = [] {
        QList<Presenter::Monitor> monitors;
        for (const QScreen* screen : QGuiApplication::screens())
            monitors.append({deviceRect(screen).size(), screen->devicePixelRatio()});
        return monitors;
    };
    h.screenAtCursor
        = [] { return int(QGuiApplication::screens().indexOf(QGuiApplication::screenAt(QCursor::pos()))); };
    h.foreignForeground = [this]() -> quint64 {
        const platform::WindowId window = platform::foregroundWindow();
        // ownWindow also says true for 0, so no window and one of our own both come out as 0.
        return ownWindow(window) ? 0 : window;
    };
    h.activate = [](quint64 window) {
        const std::optional<platform::WindowFacts> facts = platform::windowFacts(platform::WindowId(window));
        // The order matters: a window that has gone gives no facts, and the chain stops before
        // anything is read from them or activated.
        return facts && facts->mapped && !facts->minimized && platform::activateWindow(platform::WindowId(window));
    };
    h.windowAtCursor = []() -> quint64 {
        const QPoint point = devicePoint(QCursor::pos());
        // The list runs front to back, so the first match is the window the person sees. Windows
        // of this process are passed over, or the ink itself would be found.
        for (const platform::TopLevelWindow& window : platform::listTopLevelWindows()) {
            if (window.mapped && !window.hidden && !window.transparent && window.client.contains(point.x(), point.y())
                && window.processId != platform::ProcessId(getpid()))
                return platform::topLevelOf(window.id);
        }
        return 0;
    };
    h.readSetting = [this](const QString& key) {
        return m_iniPath.isEmpty() ? QVariant() : ini::store(m_iniPath).value(QStringLiteral("Presenter/") + key);
    };
    h.writeSetting = [this](const QString& key, const QVariant& value) {
        writeSetting(QStringLiteral("Presenter/") + key, value);
    };
    return h;
}

void PresenterHost::writeSetting(const QString& key, const QVariant& value)
{
    if (m_iniPath.isEmpty())
        return;
    ini::store(m_iniPath).setValue(
        key, value, [self = QPointer<PresenterHost>(this)](QSettings::Status status, platform::ErrorCode reason) {
            // A format error still wrote the file; only an access error lost the change.
            const bool ok = status != QSettings::AccessError;
            // Going through the application object brings the result to its thread, wherever the
            // store calls back from. The guarded pointer is checked only there, as the host may be
            // gone by then.
            QMetaObject::invokeMethod(QCoreApplication::instance(), [self, ok, reason] {
                if (self)
                    self->written(ok, reason);
            });
        });
}

void PresenterHost::written(bool ok, platform::ErrorCode reason)
{
    if (ok) {
        // Arms the report again: of two failures, a success and another failure, the first and the
        // last are told.
        m_saveFailing = false;
        return;
    }
    if (std::exchange(m_saveFailing, true))
        return;
    qWarning().noquote() << QStringLiteral("Presenter: %1 was not written and keeps what it held: %2 (error %3)")
                                .arg(QFileInfo(m_iniPath).fileName(),
                                    QString::fromStdString(platform::errorText(reason)))
                                .arg(reason);
    emit saveFailed(
        reason == platform::error::success ? QString() : QString::fromStdString(platform::userErrorText(reason)));
}

bool PresenterHost::ownWindow(quint64 window) const
{
    // No window counts as our own, so callers that react to foreign windows do nothing.
    if (window == 0)
        return true;
    const std::optional<platform::WindowFacts> facts = platform::windowFacts(platform::WindowId(window));
    // A window that vanished before it could be asked has no facts and counts as foreign.
    return facts && facts->processId == platform::ProcessId(getpid());
}

QList<QQuickWindow*> PresenterHost::inkWindows() const
{
    QList<QQuickWindow*> windows;
    for (const InkWindow& ink : m_inkWindows)
        windows.append(ink.window.data());
    return windows;
}

QString PresenterHost::toolbarKey(const QScreen* screen)
{
    QString name = screen->name();
    name.remove(QLatin1Char('\\')).remove(QLatin1Char('.'));
    const QRect g = screen->geometry();
    // A screen DP-1 at 1920,0 gives Toolbar/DP-1_1920_0_1920x1080. With the geometry in the key, a
    // moved or resized screen starts without a saved place.
    return QStringLiteral("Toolbar/%1_%2_%3_%4x%5").arg(name).arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
}

void PresenterHost::modeStep()
{
    switch (m_presenter.mode()) {
    case Presenter::Mode::Through:
        // The ink stays visible and only lets input pass. The putOnTop below also reaches
        // coverInk, which withdraws the catchers; left in place they would still take the pointer.
        for (const InkWindow& ink : m_inkWindows)
            if (ink.window)
                platform::setInputPassThrough(platform::WindowId(ink.window->winId()), true);
        putOnTop();
        break;
    case Presenter::Mode::Draw: {
        // True on first use and after the screens changed. A window that could not be made still
        // has its entry, so the counts agree and it is not tried again on each Draw.
        if (m_inkWindows.size() != size_t(m_presenter.screenCount())) {
            deleteWindows();
            makeWindows();
        }
        for (const InkWindow& ink : m_inkWindows) {
            QQuickWindow* window = ink.window;
            if (!window)
                continue;
            // Undoes what Through set, also for windows that stayed visible since.
            platform::setInputPassThrough(platform::WindowId(window->winId()), false);
            if (!window->isVisible() && ink.shape && ink.shape->cutting()) {
                // Cut to what it has drawn, it shows nothing before its first frame.
                window->show();
            } else if (!window->isVisible()) {
                // Cloaked until its first frame is swapped, so the person does not see the window
                // before it has content.
                win::cloak(window, true);
                QPointer<QQuickWindow> guard = window;
                // The handler must disconnect itself, but its handle exists only after connect
                // returns; the shared pointer lets the lambda read it later.
                auto once = std::make_shared<QMetaObject::Connection>();
                *once = connect(window, &QQuickWindow::frameSwapped, this, [guard, once] {
                    disconnect(*once);
                    if (guard)
                        win::cloak(guard, false);
                });
                window->show();
            }
        }
        // Placed only when it is about to appear, so a toolbar still on screen after Through stays
        // where it was dragged.
        if (m_toolbar && !m_toolbar->isVisible()) {
            placeToolbar();
            m_toolbar->show();
            // The window manager may place a window anew as it maps it.
            placeToolbar();
        }
        const int current = m_presenter.currentScreen() ? m_presenter.currentScreen()->index() : 0;
        if (current < int(m_inkWindows.size()) && m_inkWindows[size_t(current)].window) {
            QQuickWindow* window = m_inkWindows[size_t(current)].window;
            win::bringToFront(window, true);
            window->requestActivate();
        }
        // Bringing the ink forward may have put it over the toolbar, so the order is set once
        // more, and only then do the watches start.
        putOnTop();
        setWatches();
        break;
    }
    case Presenter::Mode::Closed:
        // The watches go first, so hiding our own windows does not set off another raise.
        removeWatches();
        // Must come before the hiding, since the place of an invisible toolbar is not saved.
        saveToolbarPlace();
        // The mode is no longer Draw, so this takes all catchers away.
        coverInk();
        for (const InkWindow& ink : m_inkWindows)
            if (ink.window)
                ink.window->hide();
        if (m_toolbar)
            m_toolbar->hide();
        emit closed();
        break;
    }
}

void PresenterHost::makeWindows()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < m_presenter.screenCount(); ++i) {
        // If a monitor left after the presenter counted them, the ink falls back to the primary
        // screen.
        QScreen* screen = i < screens.size() ? screens[i] : QGuiApplication::primaryScreen();
        QQuickWindow* window = createWindow(m_engine, "PresenterOverlay",
            {{QStringLiteral("presenter"), QVariant::fromValue(&m_presenter)},
                {QStringLiteral("screenModel"), QVariant::fromValue(m_presenter.screenAt(i))}},
            "Presenter: no ink window:");
        if (window) {
            // Activation raises a window here; the toolbar goes back above the ink.
            connect(window, &QWindow::activeChanged, this, [this, window] {
                if (window->isActive())
                    putOnTop();
            });
            window->setScreen(screen);
            window->setGeometry(screen->geometry());
            // Makes the native window without showing it, on the screen and with the geometry just
            // set.
            window->create();
            win::disableTransitions(window);
            releaseWhenHidden(window, releaseAfterMs, m_onReleased);
        }
        // Added even when the window is null, so that entry i keeps belonging to screen i.
        InkWindow& ink = m_inkWindows.emplace_back();
        ink.window = window;
        if (window) {
            ink.shape = followShape(*window);
            ink.catcher = std::make_unique<platform::PointerCatcher>(*window);
        }
    }
    QQuickWindow* toolbar = createWindow(m_engine, "PresenterToolbar",
        {{QStringLiteral("presenter"), QVariant::fromValue(&m_presenter)}}, "Presenter: no toolbar:");
    // Without a toolbar the ink windows remain usable; every other use of m_toolbar checks for
    // null or follows such a check.
    if (!toolbar)
        return;
    m_toolbar = toolbar;
    toolbar->create();
    // The grip moves the toolbar by the pointer's screen positions, which a
    // window manager still moving it leaves right.
    new capture::WindowDrag(toolbar, capture::gripOf(toolbar->findChild<QQuickItem*>(QStringLiteral("presenterGrip"))));
    m_toolbarShape = followShape(*toolbar);
    win::disableTransitions(toolbar);
    releaseWhenHidden(toolbar, releaseAfterMs, m_onReleased);
    // inputRects belongs to the QML type and is unknown to the compiler, hence the look-up by name
    // and the string-based connect, which needs updateToolbarMask to be declared a slot.
    if (toolbar->metaObject()->indexOfProperty("inputRects") >= 0)
        connect(toolbar, SIGNAL(inputRectsChanged()), this, SLOT(updateToolbarMask()));
    // The signal tells only of later changes, so the first mask is set by hand, after
    // m_toolbarShape exists.
    updateToolbarMask();
}

ShapeFollower* PresenterHost::followShape(QQuickWindow& window)
{
    auto* shape = new ShapeFollower(window);
    // A fade cannot show where nothing blends.
    window.setProperty("blends", !shape->cutting());
    // Cutting can change while the windows live. QML is then told whether fades make sense, and
    // coverInk decides anew whether catchers are needed.
    connect(shape, &ShapeFollower::cuttingChanged, this, [this, &window](bool cutting) {
        window.setProperty("blends", !cutting);
        coverInk();
    });
    return shape;
}

void PresenterHost::deleteWindows()
{
    for (InkWindow& ink : m_inkWindows) {
        // The catcher was built on a reference to the window, so it goes before the window does.
        ink.catcher.reset();
        delete ink.window.data();
    }
    m_inkWindows.clear();
    // The guarded pointer turns null by itself, which later checks of m_toolbar rely on.
    delete m_toolbar.data();
}

void PresenterHost::updateToolbarMask()
{
    if (!m_toolbar)
        return;
    QRegion mask;
    // Rounds outward, so a partly covered pixel still takes input: a rectangle from x 10.4 to 50.2
    // covers 10 up to 51.
    for (const QVariant& rect : m_toolbar->property("inputRects").toList())
        mask += rect.toRectF().toAlignedRect();
    m_toolbarShape->setMask(mask);
}

void PresenterHost::placeToolbar()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int current = m_presenter.currentScreen() ? m_presenter.currentScreen()->index() : 0;
    QScreen* screen = current >= 0 && current < screens.size() ? screens[current] : QGuiApplication::primaryScreen();
    const QRect g = screen->geometry();
    // Centred near the top: on a screen at x 1920 that is 1920 wide, a toolbar of 600 starts at
    // 1920 + 660 = 2580.
    QPoint position(g.x() + (g.width() - m_toolbar->width()) / 2, g.y() + toolbarTopGap);
    const QPoint saved = m_iniPath.isEmpty() ? QPoint() : ini::store(m_iniPath).value(toolbarKey(screen)).toPoint();
    // A saved place counts only if a point 40 to the right and 20 below is on the screen too, so
    // enough stays in reach. On a screen from 0 to 1919, x 1879 is accepted and 1880 is not.
    if (!saved.isNull() && g.contains(saved) && g.contains(saved + toolbarInsideMargin))
        position = saved;
    m_toolbar->setScreen(screen);
    // Window managers keep a window above the one it is transient for.
    const int index = int(screens.indexOf(screen));
    if (index >= 0 && index < int(m_inkWindows.size()) && m_inkWindows[size_t(index)].window)
        m_toolbar->setTransientParent(m_inkWindows[size_t(index)].window);
    m_toolbar->setPosition(position);
}

void PresenterHost::saveToolbarPlace()
{
    if (!m_toolbar || !m_toolbar->isVisible())
        return;
    // The screen is the one the toolbar lies on, not the current one, probed slightly inside its
    // corner. Off every screen, nothing is saved.
    const QScreen* screen = QGuiApplication::screenAt(m_toolbar->position() + QPoint(8, 8));
    if (screen && QGuiApplication::screens().contains(screen))
        writeSetting(toolbarKey(screen), m_toolbar->position());
}

void PresenterHost::putOnTop()
{
    if (m_presenter.mode() == Presenter::Mode::Closed)
        return;
    for (const InkWindow& ink : m_inkWindows)
        if (ink.window && ink.window->isVisible())
            platform::keepAbove(platform::WindowId(ink.window->winId()));
    // The toolbar takes its turn after the ink, as it has to end above it.
    if (m_toolbar && m_toolbar->isVisible())
        platform::keepAbove(platform::WindowId(m_toolbar->winId()));
    coverInk();
}

void PresenterHost::coverInk()
{
    // The catchers' state is worked out afresh from mode, visibility and cutting, so this may be
    // called at any time and as often as needed.
    const bool drawing = m_presenter.mode() == Presenter::Mode::Draw;
    for (InkWindow& ink : m_inkWindows) {
        if (!ink.catcher)
            continue;
        if (drawing && ink.window && ink.window->isVisible() && ink.shape && ink.shape->cutting()) {
            // The flag is touched only when covering fails, so each ink window logs this once
            // however often coverInk runs.
            if (!ink.catcher->cover() && !std::exchange(ink.catcherFailed, true))
                qWarning("Presenter: the cut ink cannot take the pointer where it draws nothing");
        } else {
            ink.catcher->uncover();
        }
    }
}

void PresenterHost::setWatches()
{
    // Draw is entered again after Through; a watch that already exists is then kept.
    if (!m_foregroundWatch) {
        m_foregroundWatch = std::make_unique<platform::RootPropertyWatch>(
            std::vector<std::string>{"_NET_ACTIVE_WINDOW"}, [this](const std::string&) {
                // Our own windows coming forward are ignored, so that activating the ink or the
                // toolbar does not lead to another raise from here.
                if (!ownWindow(platform::foregroundWindow()))
                    putOnTop();
            });
        if (const int error = m_foregroundWatch->error())
            qWarning("Presenter: no foreground hook: %d", error);
    }
    if (!m_stackingWatch) {
        m_stackingWatch = std::make_unique<platform::RootPropertyWatch>(
            std::vector<std::string>{"_NET_CLIENT_LIST_STACKING"}, [this](const std::string&) {
                // Nothing else may come between an ink window and its catcher.
                coverInk();
                // A running timer is not restarted, so steady restacking cannot put the check off:
                // changes at 0, 10 and 30 ms give one raiseStep at 40 ms.
                if (m_presenter.mode() != Presenter::Mode::Closed && !m_raiseTimer.isActive())
                    m_raiseTimer.start();
            });
        if (const int error = m_stackingWatch->error())
            qWarning("Presenter: no reorder hook: %d", error);
    }
}

void PresenterHost::removeWatches()
{
    m_foregroundWatch.reset();
    m_stackingWatch.reset();
    // Drops a raise still waiting, and the limiter starts afresh with the next Draw.
    m_raiseTimer.stop();
    m_raises.reset();
}

bool PresenterHost::inkCovered() const
{
    const std::vector<platform::TopLevelWindow> windows = platform::listTopLevelWindows(); // front to back
    const auto own = platform::ProcessId(getpid());
    for (const InkWindow& entry : m_inkWindows) {
        const QQuickWindow* ink = entry.window;
        if (!ink || !ink->isVisible())
            continue;
        const auto inkId = platform::WindowId(ink->winId());
        for (const platform::TopLevelWindow& window : windows) {
            // The list runs front to back, so reaching the ink means nothing behind it can cover
            // it.
            if (window.id == inkId)
                break;
            // Only foreign windows that are themselves kept above count; ordinary ones are no
            // reason to raise again.
            if (window.mapped && !window.hidden && !window.transparent && window.processId != own
                && platform::isKeptAbove(window.id)) {
                // The ink's rectangle is taken from the same list, so both are in the same units,
                // which Qt's logical geometry need not be.
                const auto at = std::find_if(windows.begin(), windows.end(),
                    [inkId](const platform::TopLevelWindow& w) { return w.id == inkId; });
                if (at != windows.end() && intersects(window.client, at->client))
                    return true;
            }
        }
    }
    return false;
}

void PresenterHost::raiseStep()
{
    const qint64 now = m_clock.elapsed();
    // The cheap tests come first, so the windows are listed only when a raise is possible at all.
    if (m_presenter.mode() == Presenter::Mode::Closed || m_raises.paused(now) || !inkCovered())
        return;
    // The limiter is asked only once the ink is really covered, which keeps needless checks from
    // reaching it.
    if (m_raises.allow(now))
        putOnTop();
}

void PresenterHost::screenStep()
{
    // The order is fixed: closing needs the windows, to hide them and save the toolbar's place,
    // and the windows point at the screens destroyed last. The next Draw finds no ink windows and
    // builds them for the new monitors.
    m_presenter.close();
    deleteWindows();
    m_presenter.destroyScreens();
}

} // namespace qx
