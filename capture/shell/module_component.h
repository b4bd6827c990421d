#pragma once

#include <QtCore/QString>

#include <memory>

class QQmlComponent;
class QQmlEngine;

namespace qx::captureplugin {

// The component of a type of the QML module "Quillet", compiled on the
// engine but not instantiated; its errors tell when the type cannot be made.
std::unique_ptr<QQmlComponent> moduleComponent(QQmlEngine& engine, const QString& typeName);

} // namespace qx::captureplugin
