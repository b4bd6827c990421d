/*
 * Ties the capture program together: it takes requests from the host's protocol, owns the QML
 * engine and the long-lived parts, and gives memory back when windows are hidden. Construction
 * wires everything up, start() applies the look and the settings, and shutdown() withdraws hotkeys
 * and watches before the destructor takes the objects apart. Windows pass through one preparation
 * step that sets their frame and starts a release timer whenever they are hidden. Costly things
 * such as fonts, the theme and the settings window are made on first use.
 */
#include "capture/shell/capture_app.h"

#include "capture/pins/line_host.h"

#include "capture/ocr/components.h"
#include "capture/ocr/engine.h"
#include "capture/pins/capture_editor.h"
#include "capture/pins/pin_manager.h"
#include "capture/presenter/presenter_host.h"
#include "capture/recording/raw_click_window.h"
#include "capture/screen/capture.h"
#include "capture/settings/event_log.h"
#include "capture/settings/hot_pages.h"
#include "capture/settings/idle_trim.h"
#include "capture/settings/page_set.h"
#include "capture/settings/ui_stall_watch.h"
#include "capture/shell/capture_app_ocr.h"
#include "capture/shell/module_component.h"
#include "capture/shell/protocol.h"
#include "capture/shell/translation.h"
#include "capture/shell/ui_font.h"
#include "capture/stores/store_paths.h"
#include "capture/uikit/font_engines.h"
#include "capture/uikit/hidden_scene.h"
#include "capture/uikit/kit_theme.h"
#include "capture/uikit/phosphor_glyph.h"
#include "capture/uikit/phosphor_icons.h"
#include "capture/uikit/quillet_module.h"
#include "capture/uikit/saved_window_size.h"
#include "capture/uikit/settings_window.h"
#include "capture/uikit/system_theme.h"
#include "capture/uikit/window_frame.h"
#include "capture/uikit/window_functions.h"
#include "qx/platform/errors.h"
#include "qx/platform/hotkeys.h"
#include "qx/platform/memory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmapCache>
#include <QtGui/QSurfaceFormat>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>

namespace qx::captureplugin {

namespace {

// The model components folder: QX_COMPONENTS_DIR, else two levels above a
// data folder named "quillet.capture.data", else inside the data folder.
QString componentsFolderFor(const QString& dataFolder)
{
    const QString fromEnvironment = qEnvironmentVariable("QX_COMPONENTS_DIR");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    if (dataFolder.isEmpty())
        return {};
    // The cleaned path drops the data folder and its parent: "/a/b/quillet.capture.data" gives
    // "/a/components".
    if (QFileInfo(dataFolder).fileName() == u"quillet.capture.data")
        return QDir(dataFolder + QStringLiteral("/../../components")).absolutePath();
    return dataFolder + QStringLiteral("/components");
}

// Without a SystemTheme instance the scheme counts as light.
bool darkScheme()
{
    const SystemTheme* theme = SystemTheme::instance();
    return theme && theme->dark();
}

} // namespace

// Showing the window stops the countdown, so only a window hidden for the full time gives its
// graphics up. The timer is a child of the window and goes with it, and a null window is ignored.
void releaseWhenHidden(QWindow* window, int milliseconds, std::function<void()> released)
{
    if (!window)
        return;
    auto* timer = new QTimer(window);
    timer->setSingleShot(true);
    timer->setInterval(milliseconds);
    QObject::connect(window, &QWindow::visibleChanged, timer, [window, timer](bool visible) {
        if (visible) {
            timer->stop();
            if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
                // Switched back on at each showing, since the release below turns persistence off
                // and a brief hide would otherwise drop the graphics.
                quick->setPersistentGraphics(true);
                quick->setPersistentSceneGraph(true);
            }
        } else {
            timer->start();
        }
    });
    QObject::connect(timer, &QTimer::timeout, window, [window, released = std::move(released)] {
        if (window->isVisible())
            return;
        if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
            // Persistence must be off first; with it on, Qt Quick may keep the scene graph and the
            // graphics context through releaseResources().
            quick->setPersistentSceneGraph(false);
            quick->setPersistentGraphics(false);
            quick->releaseResources();
        }
        if (released)
            released();
    });
}

CaptureApp::CaptureApp(Protocol& protocol, QString hostFolder, QString dataFolder, QObject* parent)
    : QObject(parent)
    , protocol_(protocol)
    , hostFolder_(std::move(hostFolder))
    , dataFolder_(std::move(dataFolder))
    , settings_(dataFolder_.isEmpty() ? QString() : dataFolder_ + QStringLiteral("/capture.ini"))
    , engine_(std::make_unique<QQmlEngine>())
    , hotPages_(std::make_shared<HotPages>())
    , hostClipboardWrite_(std::make_shared<HostClipboardWrite>())
{
    recentShots_.setLimit(capture::PinHistory::defaultLimit);
    recentShots_.setBudget(48ll << 20);
    // The engine picks up its network factory when it first needs a manager, so this comes before
    // anything is prepared or loaded.
    engine_->setNetworkAccessManagerFactory(&network_);
    uikit::prepareEngine(*engine_);
    engine_->addImportPath(hostFolder_ + QStringLiteral("/qml"));

    capture::CaptureOcr::setProgramFolder(recognitionFolder(hostFolder_));
    capture::ocr::setTableModelPath(QCoreApplication::applicationDirPath() + QStringLiteral("/table/slanet-plus.onnx"));
    const QString components = componentsFolderFor(dataFolder_);
    if (!components.isEmpty()) {
        capture::ocr::setComponentsDir(components);
        if (capture::makeDataFolder(components))
            componentsWatch_.watch(components);
    }

    // Half the processors, held between 2 and 4: 2 processors still give 2 threads, 6 give 3, and
    // 16 give 4.
    const int threads = std::clamp(QThread::idealThreadCount() / 2, 2, 4);
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
    // Pool threads idle for 15 seconds end and are made anew on demand.
    QThreadPool::globalInstance()->setExpiryTimeout(15000);

    if (!dataFolder_.isEmpty())
        capture::makeDataFolder(QDir(dataFolder_).filePath(QStringLiteral("out")));

    hotkeys_ = std::make_unique<platform::GlobalHotkeys>([this](int id) { dispatchHotkey(id); });

    // The first callback names the reason for being busy, or returns null when no capture or
    // recording is under way.
    idleTrim_ = std::make_unique<IdleTrim>(
        [this]() -> const char* { return captureBusy() ? "capturing or recording" : nullptr; }, [] { return false; },
        [this](IdleTrim::Keep keep) {
            // Only this mode keeps the hot pages, under a cap; any other gets an empty set.
            if (keep == IdleTrim::Keep::NextUse)
                return hotPagesUnion({hotPages_.get()}, 24ull << 20);
            return PageSet();
        });
    idleTrim_->slack = 4ull << 20;
    idleTrim_->learnBeforeTrim = [hot = hotPages_, out = startPagesOut_] {
        // The exchange takes the flag that the start-up thread raised, so the working set is
        // learned at most once per start, and not at all when hot pages are already known.
        if (!out->exchange(false) || hot->bytes() != 0)
            return false;
        hot->add(workingSetPages());
        return true;
    };

    applyTimer_.setSingleShot(true);
    // A zero interval runs apply() on the next pass of the event loop. Several changes made in one
    // go restart the timer and end in a single apply().
    applyTimer_.setInterval(0);
    connect(&applyTimer_, &QTimer::timeout, this, &CaptureApp::apply);
    connect(&settings_, &CaptureSettings::changed, &applyTimer_, qOverload<>(&QTimer::start));
    connect(&settings_, &CaptureSettings::recordingHotkeyChanged, this, &CaptureApp::applyHotkeys);
    connect(&settings_, &CaptureSettings::saveFailed, this, [this](const QString& reason) {
        notify(tr("设置没有保存"), tr("这项更改没能写入设置文件，重新启动后不会保留。%1").arg(reason).trimmed());
    });

    letGoWatch_.setInterval(250);
    letGoWatch_.setTimerType(Qt::CoarseTimer);
    connect(&letGoWatch_, &QTimer::timeout, this, &CaptureApp::letGoStep);
    keyHintTimer_.setSingleShot(true);
    keyHintTimer_.setInterval(1500);
    connect(&keyHintTimer_, &QTimer::timeout, this, &CaptureApp::hideKeyAgainHint);

    // Tries the combination out and reports it taken only for the "already registered" error; any
    // other result of the probe counts as free.
    settings_.hotkeyFree = [this](unsigned modifiers, unsigned virtualKey) {
        return hotkeys_->probe(modifiers | platform::hotkey::noRepeat, virtualKey)
            != platform::error::hotkeyAlreadyRegistered;
    };

    SystemTheme::onLookChange(this, [this] {
        if (pins_)
            pins_->refreshLook();
    });

    connect(&protocol_, &Protocol::requested, this, &CaptureApp::handleRequest);
    connect(&protocol_, &Protocol::notified, this, &CaptureApp::handleNotification);
    // The end of the connection ends the program: shutdown() runs first, while the event loop and
    // all parts still exist.
    connect(&protocol_, &Protocol::closed, this, [this] {
        shutdown();
        QCoreApplication::exit(0);
    });
}

CaptureApp::~CaptureApp()
{
    // The encoder thread is waited for before anything is taken down. It waits for its own
    // predecessor, so this one join covers the whole chain.
    if (historyEncoder_.joinable())
        historyEncoder_.join();
    // The resets are spelled out because members would otherwise go in reverse order of
    // declaration. The engine is not among them and so outlives every object deleted here.
    // Deleting through a guarded pointer that is already null does nothing.
    ocrShell_.reset();
    capture_.reset();
    line_.reset();
    closeFormulaPanel(true);
    pins_.reset();
    presenter_.reset();
    clickWindow_.reset();
    delete keyHint_.data();
    delete groupPrompt_.data();
    settingsWindow_.reset();
    delete editWindow_.data();
    hotkeys_.reset();
    stallWatch_.reset();
}

void CaptureApp::start(const QJsonObject& look, bool hostHotkeys)
{
    hostHotkeys_ = hostHotkeys;
    appearance(look);
    started_ = true;
    apply();
    recoverInterruptedRecordings();
    // Start-up's own pages go before the overlays warm up, so that what the
    // warm-up brings back is what the first capture keeps.
    startPages_ = std::jthread([out = startPagesOut_] {
        // Runs beside the start-up work. The flag goes up only after the pages are released, which
        // tells the idle trim that the working set is now worth learning.
        platform::releaseFilePages({});
        *out = true;
    });
}

// An empty object changes nothing, but a partial one is not a patch: each key it lacks falls back
// to the default given here. A caller must therefore send the full look every time.
void CaptureApp::appearance(const QJsonObject& look)
{
    if (look.isEmpty())
        return;
    SystemTheme::setRoundedCorners(look.value(QLatin1String("corners")).toString(QStringLiteral("round")) == u"round");
    SystemTheme::setUiSize(look.value(QLatin1String("uiSize")).toString(QStringLiteral("standard")));
    SystemTheme::setUiStyle(look.value(QLatin1String("uiStyle")).toString());
    SystemTheme::setGlass(
        look.value(QLatin1String("glassTransparency")).toInt(50), look.value(QLatin1String("glassClarity")).toInt(50));
    SystemTheme::setBackdrop(look.value(QLatin1String("transparency")).toString(QStringLiteral("on")) == u"on");
    SystemTheme::setHoverTips(look.value(QLatin1String("hoverTips")).toBool(true));
    SavedWindowSize::setEnabled(look.value(QLatin1String("rememberWindowSize")).toBool(true));
    resolvedUiFont_ = look.value(QLatin1String("resolvedUiFont")).toString();
    // Any setting but dark or light follows the desktop, also after one of them.
    const QString theme = look.value(QLatin1String("themeSetting")).toString();
    SystemTheme::setDarkScheme(
        theme == u"dark" || theme == u"light" ? std::optional<bool>(theme == u"dark") : std::nullopt);
    // Comes after the scheme is set, because darkScheme() reads it back from SystemTheme.
    win::setDarkMenus(darkScheme());

    const QString locale = look.value(QLatin1String("locale")).toString(QStringLiteral("zh"));
    // Translations are reloaded only when the locale differs from the last one. The engine is told
    // last, so that QML text is evaluated again with the new translator in place.
    if (locale != lastLocale_) {
        lastLocale_ = locale;
        platform::setUserLocale(locale.toStdString());
        loadTranslation(translator_, QStringLiteral("capture"), locale);
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillet"));
        engine_->retranslate();
    }
    // A settings window that already exists takes on the new look at once; one made later gets it
    // in prepareWindow().
    if (QQuickWindow* window = settingsWindow())
        win::styleFramelessWindow(window, backdropAvailable_);
}

void CaptureApp::loadFonts()
{
    if (fontsLoaded_)
        return;
    fontsLoaded_ = true;
    loadUiFont(hostFolder_);
    // Subpixel smoothing needs a known opaque background, which a window with a translucent
    // backdrop does not have, so text falls back to plain antialiasing.
    if (backdropAvailable_) {
        QFont font = QGuiApplication::font();
        font.setStyleStrategy(QFont::NoSubpixelAntialias);
        QGuiApplication::setFont(font);
    }
    icons::loadPhosphorFonts();
}

// The flag is set before the attempt, so a failure is logged once and not retried; theme() returns
// null from then on.
void CaptureApp::ensureTheme()
{
    loadFonts();
    if (themeMade_)
        return;
    themeMade_ = true;
    QString error;
    theme_ = uikit::themeSingleton(*engine_, &error);
    if (!theme_)
        qWarning().noquote() << "Screen capture: no Theme object:" << error;
}

QObject* CaptureApp::theme()
{
    ensureTheme();
    return theme_;
}

// Must run before the window is first shown, as it settles the surface format and creates the
// native window. A given `released` callback replaces the usual releaseCaches() after 20 seconds
// hidden, so it has to call that itself if the caches should go too.
void CaptureApp::prepareWindow(QQuickWindow* window, bool translucent, std::function<void()> released)
{
    releaseWhenHidden(window, 20000, [this, released = std::move(released)] {
        if (released)
            released();
        else
            releaseCaches();
    });
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible && idleTrim_)
            idleTrim_->touch();
    });
    const bool backdrop = translucent && backdropAvailable_;
    if (backdrop) {
        // Qt Quick rewrites the alpha size in the requested format when the window's colour
        // changes between opaque and translucent, so the check is repeated after every colour
        // change.
        const auto ensureAlpha = [window] {
            QSurfaceFormat format = window->requestedFormat();
            if (format.alphaBufferSize() < 8) {
                format.setAlphaBufferSize(8);
                window->setFormat(format);
            }
        };
        ensureAlpha();
        connect(window, &QQuickWindow::colorChanged, window, ensureAlpha);
    }
    // The native window takes its format at creation; the alpha channel has to be requested before
    // this, and the frame styling needs the created window.
    window->create();
    win::styleFramelessWindow(window, backdrop);
    win::setDarkTitleBar(window, darkScheme());
}

// True swallows the event, which happens only when the formula panel's closing is handled there.
bool CaptureApp::eventFilter(QObject* watched, QEvent* event)
{
    if (formulaPanelClosing(watched, event))
        return true;
    return QObject::eventFilter(watched, event);
}

void CaptureApp::showSettings()
{
    loadFonts();
    if (!settingsWindow_) {
        // The window is handed to prepareWindow() through this callback, with releaseSettings() in
        // place of the plain cache release.
        settingsWindow_
            = std::make_unique<SettingsWindow>(*engine_, settings_, dataFolder_ + QStringLiteral("/state.ini"),
                [this](QQuickWindow* window) { prepareWindow(window, true, [this] { releaseSettings(); }); });
    }
    settingsWindow_->show();
}

// Works in two steps: the QML side unloads its tabs now, and a second later the freed objects are
// collected. A window shown in the meantime keeps its graphics.
void CaptureApp::releaseSettings()
{
    QQuickWindow* window = settingsWindow();
    if (!window || window->isVisible())
        return;
    QMetaObject::invokeMethod(window, "unloadTabs");
    QTimer::singleShot(1000, this, [this] {
        // Looked up again, because the window may have been shown during that second.
        if (QQuickWindow* window = settingsWindow(); window && !window->isVisible()) {
            // The page's objects go first, then the nodes that drew them, then the
            // font engines only those nodes held.
            engine_->collectGarbage();
            // Carries out pending deleteLater() calls right here, so the sweep that follows no
            // longer finds their items.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            uikit::sweepHiddenScene(window);
            window->releaseResources();
            uikit::releaseFontEngines();
        }
        qInfo("Capture: the settings window gave its graphics and pages back");
        releaseCaches();
    });
}

QQuickWindow* CaptureApp::settingsWindow() const
{
    return settingsWindow_ ? settingsWindow_->window() : nullptr;
}

// Garbage is collected first, since the component cache can only drop types that no live object
// uses. The trim comes last and so finds the memory already freed.
void CaptureApp::releaseCaches()
{
    engine_->collectGarbage();
    engine_->trimComponentCache();
    PhosphorGlyph::clearCache();
    QPixmapCache::clear();
    if (!idleTrim_)
        return;
    // No trim is forced during a capture or recording, or while a window of this program has the
    // focus; its pages would be needed again at once.
    if (captureBusy() || QGuiApplication::focusWindow())
        idleTrim_->touch();
    else
        idleTrim_->trimNow();
}

// Does nothing unless diagnostics are on. It must be called on the user-interface thread, which
// the new watch takes as the one to observe.
void CaptureApp::watchStalls()
{
    if (!diagnostics::enabled())
        return;
    // Shared with the sink, which outlives this call; "capture_ms" thus counts from here, not from
    // the start of a stall.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    // Ends and joins the old watchdog before a new one is made, so two never run side by side.
    stallWatch_.reset();
    diagnostics::UiStallWatch::Settings watch;
    watch.pollInterval = 100;
    watch.stallThreshold = 300;
    watch.sampleInterval = 700;
    watch.samplesPerStall = 3;
    watch.stallsReported = 6;
    watch.quietWithoutInput = true;
    watch.otherThreads = true;
    stallWatch_ = std::make_unique<diagnostics::UiStallWatch>(
        [clock](const QString& event, const QJsonObject& details) {
            QJsonObject copy = details;
            copy.insert(QStringLiteral("capture_ms"), clock->elapsed());
            diagnostics::record(event, copy);
        },
        watch);
}

// Reached when the connection closes; the flag makes repeated calls harmless. Objects stay alive
// here and are freed by the destructor.
void CaptureApp::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    ++hotkeyGeneration_;
    letGoWatch_.stop();
    // An empty list replaces the keys the host registered on this program's behalf.
    if (hostHotkeys_)
        protocol_.tool(QStringLiteral("register_hotkeys"), {{QStringLiteral("keys"), QJsonArray()}});
    if (presenter_)
        presenter_->presenter().close();
    line_.reset();
    for (int id = 1; id <= 12; ++id)
        hotkeys_->unregisterKey(id);
    // The watch goes before the restore, so a registry change made there is not reported back to
    // this object.
    registryWatch_.reset();
    restorePrintScreen();
    // Drops an apply() still pending from a late settings change, which would otherwise run after
    // the shutdown.
    applyTimer_.stop();
}

// Encodes the picture to PNG off the user-interface thread and stores the result back on it. A
// failed or empty encoding stores nothing.
void CaptureApp::encodeRecentShot(std::int64_t id, int version, const QImage& picture)
{
    if (id == 0 || picture.isNull())
        return;
    // The earlier thread moves into the new one, which joins it first. Three quick shots are
    // therefore encoded one after another in call order, and this thread does not wait for them.
    std::jthread previous = std::move(historyEncoder_);
    historyEncoder_ = std::jthread(
        [previous = std::move(previous), guard = QPointer<CaptureApp>(this), id, version, picture]() mutable {
            if (previous.joinable())
                previous.join();
            QByteArray png;
            // An exception leaving a thread function would end the whole program.
            try {
                png = capture::encodePng(picture);
            } catch (...) {
                return;
            }
            if (png.isEmpty())
                return;
            // Queued to the application object's thread, where the guard is tested before use; a
            // result that arrives after this object is gone is dropped.
            QMetaObject::invokeMethod(qApp, [guard, id, version, png = std::move(png)] {
                if (!guard)
                    return;
                guard->recentShots_.storePng(id, version, png);
                if (guard->idleTrim_)
                    guard->idleTrim_->touch();
            });
        });
}

} // namespace qx::captureplugin
