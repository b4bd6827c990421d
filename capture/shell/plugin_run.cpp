#include "capture/shell/plugin_run.h"

#include "capture/ocr/scan_worker_client.h"
#include "capture/settings/event_log.h"
#include "capture/settings/ini_writer.h"
#include "capture/shell/app_icon.h"
#include "capture/shell/capture_app.h"
#include "capture/shell/log_handler.h"
#include "capture/shell/protocol.h"
#include "capture/shell/renderer_choice.h"
#include "capture/shell/shell_open.h"
#include "capture/shell/startup_params.h"
#include "capture/uikit/system_theme.h"
#include "capture/uikit/window_frame.h"
#include "capture/uikit/window_functions.h"
#include "qx/platform/display.h"
#include "qx/platform/memory.h"
#include "qx/platform/session_bus_probe.h"
#include "qx/platform/startup.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QApplication>

#include <chrono>
#include <memory>
#include <unistd.h>

namespace qx::captureplugin {

namespace {

constexpr std::chrono::milliseconds sessionBusPatience{250};
constexpr char notInitialize[] = "quillet.capture: the first message was not initialize\n";

void setQtEnvironment()
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_D3D_NO_VBLANK_THREAD", "1");
    if (!qEnvironmentVariableIsSet("QT_D3D_MAX_FRAME_LATENCY"))
        qputenv("QT_D3D_MAX_FRAME_LATENCY", "0");
    if (!qEnvironmentVariableIsSet("QV4_GC_TIMELIMIT"))
        qputenv("QV4_GC_TIMELIMIT", "0");
    // The scene graph draws in order without a depth test, so a window may
    // go without a depth buffer (the capture overlays do).
    if (!qEnvironmentVariableIsSet("QSG_NO_DEPTH_BUFFER"))
        qputenv("QSG_NO_DEPTH_BUFFER", "1");
    // The scene graph sizes a window's texture atlas to the window: 2048 x
    // 2048 (16 MB) for a full-HD overlay. The icons it holds fit a small one;
    // a picture past 256 pixels gets a texture of its own.
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_WIDTH"))
        qputenv("QSG_ATLAS_WIDTH", "512");
    if (!qEnvironmentVariableIsSet("QSG_ATLAS_HEIGHT"))
        qputenv("QSG_ATLAS_HEIGHT", "512");
}

} // namespace

int runPlugin(const QString& hostFolder)
{
    qInstallMessageHandler(writeLogMessage);
    platform::shareHeapArenas();
    platform::mapBlocksFrom(128 * 1024);
    platform::raiseOpenFileLimit(8192);

    QByteArray leftover;
    const FirstMessage first = readFirstMessage(&leftover);
    if (!first.ok || first.object.value(QLatin1String("method")) != QLatin1String("initialize")) {
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, notInitialize, sizeof notInitialize - 1);
        return 2;
    }
    const StartupParams startup = readStartupParams(first.object);
    if (!platform::displayReachable()) {
        qCritical("Capture: no X display to show captures on (DISPLAY is unset or does not answer); not started");
        return noDisplayExitCode;
    }

    // Qt's accessibility bridge connects to the session bus in exec() with no
    // time limit: a bus that took the connection and never answers would hold
    // the GUI thread, and the host's requests, for good.
    if (platform::sessionBusStalls(sessionBusPatience)) {
        qWarning("Capture: the session bus does not answer within %d ms; D-Bus is not used in this run",
            int(sessionBusPatience.count()));
        platform::divertSessionBus();
    }

    // Qt's own plug-in folders stay; the host's comes first.
    QCoreApplication::addLibraryPath(hostFolder);
    setQtEnvironment();
    QCoreApplication::setOrganizationName(QStringLiteral("Quillet"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    int argc = 1;
    char name[] = "QuilletCapture";
    char* argv[] = {name, nullptr};
    // A widget application: the file pickers are Qt's widget dialogs.
    auto application = std::make_unique<QApplication>(argc, argv);
    qunsetenv("QT_QPA_PLATFORM");
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillet"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::clipboard()->blockSignals(true);
    const RendererChoice renderer = chooseRenderer(startup.renderer, platform::guessGlRasteriser);
    qInfo().noquote() << (renderer.software ? "Capture: drawing with Qt Quick's software renderer;"
                                            : "Capture: drawing with OpenGL;")
                      << renderer.reason;
    QQuickWindow::setGraphicsApi(renderer.software ? QSGRendererInterface::Software : QSGRendererInterface::OpenGL);
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    const bool backdrop = !renderer.software && win::systemBackdropAvailable();
    SystemTheme::setBackdropAvailable(backdrop);
    WindowFrame::setApplicationIcon(QStringLiteral("image://quilleticon/app"));

    QString dataDir = startup.dataDir;
    if (!dataDir.isEmpty() && QDir::isRelativePath(dataDir)) {
        qWarning().noquote() << "Capture: the data folder" << dataDir
                             << "is relative and is not used; the default folder is used instead";
        dataDir.clear();
    }
    const QString dataFolder = dataFolderOrDefault(dataDir);
    if (dataFolder.isEmpty())
        qWarning("Capture: no data folder; nothing is kept on disk");
    diagnostics::open(dataFolder);

    // A selection's text scan runs in a worker of this program, so that the
    // recognition runtime is never mapped here for it.
    capture::ocr::setScanWorkerProgram(capture::ocr::ScanWorkerProgram{QCoreApplication::applicationFilePath(),
        {QStringLiteral("--recording-worker"), QStringLiteral("--app-dir"), hostFolder}});

    auto protocol = std::make_unique<Protocol>(leftover);
    shell::setProtocol(protocol.get());
    auto controller = std::make_unique<CaptureApp>(*protocol, hostFolder, dataFolder);
    controller->setBackdropAvailable(backdrop);
    controller->engine().addImageProvider(QStringLiteral("quilleticon"), new AppIcon(hostFolder));

    protocol->respond(first.object.value(QLatin1String("id")),
        QJsonObject{{QStringLiteral("protocolVersion"), QStringLiteral("1")},
            {QStringLiteral("name"), QStringLiteral("quillet.capture")}});
    qInfo().noquote() << "Capture: running, data folder" << QDir::toNativeSeparators(dataFolder);
    controller->start(startup.appearance, startup.hostHotkeys);

    const int exitCode = QGuiApplication::exec();
    if (!ini::flush(5000))
        qWarning("Capture: settings still being written at exit");
    diagnostics::flush(5000);

    controller.reset();
    shell::setProtocol(nullptr);
    protocol.reset();
    application.reset();
    return exitCode;
}

} // namespace qx::captureplugin
