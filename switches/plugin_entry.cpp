/*
 * Runs the switch service over file descriptors. serve() reads the initialize line itself, builds
 * the Qt application, translator, protocol and service from it, answers, and stays in the event
 * loop until exit() is called. Later "appearance" requests change the translator here; the others
 * go to the service. Log text goes to the error descriptor.
 */
#include "switches/plugin_entry.h"

#include "switches/backends/backend_set.h"
#include "switches/protocol.h"
#include "switches/service.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

#include <atomic>
#include <memory>
#include <unistd.h>

namespace qx::switchplugin {

namespace {

// Negative means there is no target and messages are dropped. Atomic, because Qt calls the message
// handler on whichever thread logs.
std::atomic<int> logTarget{-1};

} // namespace

void messageHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    const int fd = logTarget.load();
    if (fd < 0)
        return;
    QByteArray line = text.toUtf8();
    line.append('\n');
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), line.size());
}

void installTranslator(QTranslator& translator, const QJsonObject& params)
{
    QString locale = params.value(QLatin1String("locale")).toString();
    if (locale.isEmpty())
        locale = QStringLiteral("zh");
    // "ru_RU" gives "ru", "de" falls back to "en", and an empty locale counts as "zh".
    const QLocale::Language language = QLocale(locale).language();
    const QString code = language == QLocale::Chinese ? QStringLiteral("zh")
        : language == QLocale::Russian                ? QStringLiteral("ru")
                                                      : QStringLiteral("en");
    // Removed first, so a later "appearance" request replaces the language. Chinese is the
    // language of the source texts and needs no file.
    QCoreApplication::removeTranslator(&translator);
    QLocale::setDefault(QLocale(code));
    if (code == QLatin1String("zh"))
        return;
    const QString path = QStringLiteral(":/i18n/quillet_%1.qm").arg(code);
    if (translator.load(path))
        QCoreApplication::installTranslator(&translator);
    else
        qWarning().noquote() << "Missing translation" << path;
}

int serve(int inputFd, int outputFd, int errorFd)
{
    logTarget.store(errorFd);
    QByteArray leftover;
    // Bytes read beyond the first line land in leftover and are handed to the protocol, so
    // requests sent right behind initialize are not lost.
    const std::optional<QJsonObject> first = readFirstLine(inputFd, leftover);
    if (!first || first->value(QLatin1String("method")) != QLatin1String("initialize"))
        return 2;
    const QJsonObject params = first->value(QLatin1String("params")).toObject();

    // QCoreApplication keeps references to argc and argv, so they have to outlive it; it is
    // destroyed before serve() returns.
    int argc = 1;
    char name[] = "QuilletSwitches";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    qInstallMessageHandler(messageHandler);
    auto translator = std::make_unique<QTranslator>();
    installTranslator(*translator, params);

    // Stays null until the service is configured; onRequest captures it by reference and sees it
    // once it is set.
    Service* service = nullptr;
    auto onRequest = [&](const QJsonValue& id, const QString& method, const QJsonObject& requestParams) {
        if (method == QLatin1String("appearance"))
            installTranslator(*translator, requestParams);
        else if (service)
            service->request(id, method, requestParams);
    };
    auto protocol = std::make_unique<Protocol>(
        inputFd, outputFd, std::move(leftover), onRequest, [] { QCoreApplication::exit(0); });
    auto owned
        = std::make_unique<Service>(systemSwitchBackends(params.value(QLatin1String("dataDir")).toString()), *protocol);
    // The settings are in force before the answer tells the client that the service is ready.
    owned->configure(params.value(QLatin1String("settings")).toObject());
    service = owned.get();
    protocol->respond(first->value(QLatin1String("id")),
        QJsonObject{{QStringLiteral("protocolVersion"), QStringLiteral("1")},
            {QStringLiteral("name"), QStringLiteral("quillet.switches")}});

    const int code = QCoreApplication::exec();
    qInstallMessageHandler(nullptr);
    // Cleared first, so that no request reaches a service being destroyed. The service goes before
    // the protocol it was built on, and the application last, after the Qt objects that rely on
    // it.
    service = nullptr;
    owned.reset();
    protocol.reset();
    translator.reset();
    application.reset();
    return code;
}

} // namespace qx::switchplugin
