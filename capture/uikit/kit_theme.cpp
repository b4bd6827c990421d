#include "capture/uikit/kit_theme.h"

#include <QtCore/QPointer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>

#include <memory>

namespace qx::uikit {

QObject* themeSingleton(QQmlEngine& engine, QString* error)
{
    // Kept on the engine, which owns the singleton.
    static constexpr char kept[] = "_quilletTheme";
    if (QObject* known = engine.property(kept).value<QPointer<QObject>>())
        return known;
    // The singleton is declared in the module's qmldir, so only an import
    // reaches it: a small object of the engine hands it over.
    QQmlComponent holder(&engine);
    holder.setData("import QtQml\nimport Quillet\nQtObject { readonly property QtObject theme: Theme }", QUrl());
    const std::unique_ptr<QObject> made(holder.create());
    QObject* theme = made ? made->property("theme").value<QObject*>() : nullptr;
    if (theme)
        engine.setProperty(kept, QVariant::fromValue(QPointer<QObject>(theme)));
    else if (error)
        *error = holder.errorString();
    return theme;
}

} // namespace qx::uikit
