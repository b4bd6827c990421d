#include "capture/ocr/scan_worker.h"
#include "capture/ocr/scan_worker_protocol.h"
#include "capture/shell/log_handler.h"
#include "capture/shell/plugin_run.h"
#include "capture/shell/translation.h"
#include "capture/shell/ui_font.h"
#include "qx/platform/display.h"
#include "qx/platform/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>

#include <memory>

namespace qx::capture::recording {
// The recording subsystem's worker body, when it is linked in.
int workerMain() __attribute__((weak));
} // namespace qx::capture::recording

namespace qx::captureplugin {

int runWorker(const QString& hostFolder)
{
    qInstallMessageHandler(writeLogMessage);
    QCoreApplication::addLibraryPath(hostFolder);
    int argc = 1;
    char name[] = "QuilletCaptureWorker";
    char* argv[] = {name, nullptr};
    // A text scan needs neither a screen nor translations.
    if (qEnvironmentVariable(capture::ocr::workerRoleVariable) == QLatin1String(capture::ocr::textScanRole)) {
        qunsetenv(capture::ocr::workerRoleVariable);
        const QCoreApplication application(argc, argv);
        return capture::ocr::runScanWorker();
    }
    // Without a display the worker still converts videos to GIFs, which needs
    // no screen; it refuses to record (noDisplayExitCode).
    std::unique_ptr<QCoreApplication> application;
    if (platform::displayReachable()) {
        application = std::make_unique<QGuiApplication>(argc, argv);
        loadUiFont(hostFolder);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    const QString localeName = qEnvironmentVariable("QUILLET_RECORDING_LOCALE", QStringLiteral("zh_CN"));
    platform::setUserLocale(localeName.toStdString());
    auto locale = std::make_unique<QLocale>(localeName);
    auto translator = std::make_unique<QTranslator>();
    loadTranslation(*translator, QStringLiteral("capture"), locale->name());

    int result = 2;
    if (capture::recording::workerMain)
        result = capture::recording::workerMain();
    else
        qWarning("Recording: this library has no recording worker");

    translator.reset();
    locale.reset();
    application.reset();
    return result;
}

} // namespace qx::captureplugin
