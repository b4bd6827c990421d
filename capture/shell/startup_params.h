#pragma once

#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace qx::captureplugin {

// What the plug-in run takes from the "initialize" request. A member of the
// wrong JSON type reads as its default.
struct StartupParams {
    QJsonObject appearance; // always carries "locale" (params.locale, else "zh")
    QString renderer; // appearance.renderer, else empty
    QString dataDir; // params.dataDir, else QX_DATA_DIR, else empty
    bool hostHotkeys = false;
};

StartupParams readStartupParams(const QJsonObject& initialize);

// The data folder to use: `folder` when given, else "quillet/capture" in the
// user's data folder ($XDG_DATA_HOME, else ~/.local/share), made with mode
// 0700, so the plug-in's files never land in the working folder or the root.
// Empty when no home is known.
QString dataFolderOrDefault(const QString& folder);

} // namespace qx::captureplugin
