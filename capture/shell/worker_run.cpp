#include "capture/recording/worker_protocol.h"
#include "capture/shell/log_handler.h"
#include "capture/shell/plugin_run.h"
#include "capture/shell/translation.h"
#include "capture/shell/ui_font.h"
#include "qx/platform/display.h"
#include "qx/platform/errors.h"
#include "qx/platform/media_backend.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>

#include <cstdio>
#include <memory>
#include <poll.h>
#include <unistd.h>

namespace qx::capture::recording {
// The recording subsystem's worker body, when it is linked in.
int workerMain() __attribute__((weak));
} // namespace qx::capture::recording

namespace qx::captureplugin {

namespace {

// Without its media module the worker can neither record nor convert: it
// answers the request with that error, in the person's language, and waits
// (a few seconds at most) for the plug-in to close its input.
int refuseWithoutMedia(const std::string& problem)
{
    qCritical().noquote() << "Recording: the media module did not load:" << QString::fromStdString(problem);
    QJsonObject last = capture::recording::progressToJson(capture::recording::Progress{});
    last.insert(QStringLiteral("done"), true);
    last.insert(QStringLiteral("path"), QString());
    last.insert(QStringLiteral("error"),
        QCoreApplication::translate("Recording", "录屏组件缺失或已损坏，无法录屏。请重新安装 Quillet。"));
    const QByteArray line = QJsonDocument(last).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stdout);
    std::fflush(stdout);
    char drained[4096];
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, 5000) > 0 && ::read(STDIN_FILENO, drained, sizeof drained) > 0) { }
    return 0;
}

} // namespace

int runWorker(const QString& hostFolder)
{
    qInstallMessageHandler(writeLogMessage);
    QCoreApplication::addLibraryPath(hostFolder);
    int argc = 1;
    char name[] = "QuilletCaptureWorker";
    char* argv[] = {name, nullptr};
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
    std::string problem;
    if (!capture::recording::workerMain)
        qWarning("Recording: this library has no recording worker");
    else if (!platform::media::loadBackend(&problem))
        result = refuseWithoutMedia(problem);
    else
        result = capture::recording::workerMain();

    translator.reset();
    locale.reset();
    application.reset();
    return result;
}

} // namespace qx::captureplugin
