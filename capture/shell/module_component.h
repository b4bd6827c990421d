#pragma once

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <memory>

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace qx::captureplugin {

// The component of a type of the QML module "Quillet", compiled on the
// engine but not instantiated; its errors tell when the type cannot be made.
std::unique_ptr<QQmlComponent> moduleComponent(QQmlEngine& engine, const QString& typeName);

// A window of a type of the module, made with the initial properties; null,
// with a warning that begins with `failure` and gives the component's errors,
// when the type makes no window.
QQuickWindow* createModuleWindow(
    QQmlEngine& engine, const QString& typeName, const QVariantMap& properties, const char* failure);

} // namespace qx::captureplugin
