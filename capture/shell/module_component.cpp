#include "capture/shell/module_component.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

namespace qx::captureplugin {

std::unique_ptr<QQmlComponent> moduleComponent(QQmlEngine& engine, const QString& typeName)
{
    auto component = std::make_unique<QQmlComponent>(&engine);
    component->setData(QStringLiteral("import Quillet\n%1 {}\n").arg(typeName).toUtf8(),
        QUrl(QStringLiteral("qrc:/quillet/shell/%1.qml").arg(typeName)));
    return component;
}

} // namespace qx::captureplugin
