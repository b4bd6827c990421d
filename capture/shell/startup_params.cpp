/*
 * Reads the start settings out of the "initialize" request and settles which data folder to use.
 * The two steps are separate functions: an empty dataDir from the first is the value for which the
 * second picks and creates a default folder.
 */
#include "capture/shell/startup_params.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace qx::captureplugin {

StartupParams readStartupParams(const QJsonObject& initialize)
{
    const QJsonObject params = initialize.value(QLatin1String("params")).toObject();
    StartupParams startup;
    startup.appearance = params.value(QLatin1String("appearance")).toObject();
    // Only a missing key is filled in, so a locale inside appearance wins over params.locale.
    if (!startup.appearance.contains(QLatin1String("locale")))
        startup.appearance.insert(
            QStringLiteral("locale"), params.value(QLatin1String("locale")).toString(QStringLiteral("zh")));
    startup.renderer = startup.appearance.value(QLatin1String("renderer")).toString();
    startup.dataDir = params.value(QLatin1String("dataDir")).toString();
    if (startup.dataDir.isEmpty())
        startup.dataDir = qEnvironmentVariable("QX_DATA_DIR");
    const QJsonObject capabilities = params.value(QLatin1String("capabilities")).toObject();
    startup.hostHotkeys = capabilities.value(QLatin1String("hostHotkeys")).toBool(false);
    return startup;
}

QString dataFolderOrDefault(const QString& folder)
{
    if (!folder.isEmpty())
        return folder;
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path would depend on the working folder, so it counts as unset; the same holds
    // for HOME below.
    if (base.isEmpty() || QFileInfo(base).isRelative()) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || QFileInfo(home).isRelative())
            return {};
        base = home + QStringLiteral("/.local/share");
    }
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString quillet = base + QStringLiteral("/quillet");
    const QString capture = quillet + QStringLiteral("/capture");
    if (!QDir().mkpath(base))
        return {};
    if (!QFileInfo(quillet).isDir() && !QDir(base).mkdir(QStringLiteral("quillet"), ownerOnly))
        return {};
    if (!QFileInfo(capture).isDir() && !QDir(quillet).mkdir(QStringLiteral("capture"), ownerOnly))
        return {};
    // Narrows a folder that already existed with a wider mode; mkdir's mode covers only new ones.
    // The result is not checked.
    QFile::setPermissions(capture, ownerOnly);
    return capture;
}

} // namespace qx::captureplugin
