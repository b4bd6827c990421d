#pragma once

#include <QtCore/QString>

class QObject;
class QQmlEngine;

namespace qx::uikit {

// The module's singleton "Theme" of the engine, the resolved look the kit's
// native drawers read; made on the first call, null (with `error` told why)
// when the module cannot be imported.
QObject* themeSingleton(QQmlEngine& engine, QString* error = nullptr);

} // namespace qx::uikit
