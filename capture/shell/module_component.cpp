/*
 * Makes QML types by name: a two-line source is compiled, then instantiated if it is ready.
 */
#include "capture/shell/module_component.h"

#include <QtCore/QDebug>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

namespace qx::captureplugin {

std::unique_ptr<QQmlComponent> moduleComponent(QQmlEngine& engine, const QString& typeName)
{
    auto component = std::make_unique<QQmlComponent>(&engine);
    // "OcrPanel" gives the source "import Quillet" and "OcrPanel {}" under
    // qrc:/quillet/shell/OcrPanel.qml, the address that relative URLs resolve against.
    component->setData(QStringLiteral("import Quillet\n%1 {}\n").arg(typeName).toUtf8(),
        QUrl(QStringLiteral("qrc:/quillet/shell/%1.qml").arg(typeName)));
    return component;
}

QQuickWindow* createModuleWindow(
    QQmlEngine& engine, const QString& typeName, const QVariantMap& properties, const char* failure)
{
    const auto component = moduleComponent(engine, typeName);
    QObject* made = component->isReady() ? component->createWithInitialProperties(properties) : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        qWarning().noquote() << failure << component->errorString().trimmed();
        // Frees an object that was made but is no window; null is harmless here.
        delete made;
    }
    return window;
}

} // namespace qx::captureplugin
