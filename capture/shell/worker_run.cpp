#include "capture/shell/log_handler.h"
#include "capture/shell/plugin_run.h"
#include "capture/shell/translation.h"
#include "capture/shell/ui_font.h"
#include "qx/platform/display.h"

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
    if (!platform::displayReachable()) {
        qCritical("Recording: no X display to record (DISPLAY is unset or does not answer); not started");
        return noDisplayExitCode;
    }
    QCoreApplication::addLibraryPath(hostFolder);
    int argc = 1;
    char name[] = "QuilletCaptureWorker";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<QGuiApplication>(argc, argv);
    loadUiFont(hostFolder);
    const QString localeName = qEnvironmentVariable("QUILLET_RECORDING_LOCALE", QStringLiteral("zh_CN"));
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
