#include "capture/uikit/quillet_module.h"

#include "capture/uikit/hotkey_rule_object.h"
#include "capture/uikit/phosphor_glyph.h"
#include "capture/uikit/phosphor_icons.h"
#include "capture/uikit/style_hook.h"
#include "capture/uikit/system_theme.h"
#include "capture/uikit/window_frame.h"

#include <QtCore/QList>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQml/qqmlmoduleregistration.h>

namespace qx::uikit {

namespace {

QList<TypeRegistrar>& registrars()
{
    static QList<TypeRegistrar> list;
    return list;
}

} // namespace

void addQuilletTypes(TypeRegistrar registrar)
{
    registrars().append(registrar);
}

void prepareEngine(QQmlEngine& engine)
{
    icons::loadPhosphorFonts();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace qx::uikit

Q_DECL_EXPORT void qml_register_types_Quillet()
{
    constexpr char uri[] = "Quillet";
    qmlRegisterSingletonType<qx::HotkeyRuleObject>(
        uri, 1, 0, "HotkeyRule", [](QQmlEngine*, QJSEngine*) -> QObject* { return new qx::HotkeyRuleObject; });
    qmlRegisterType<qx::PhosphorGlyph>(uri, 1, 0, "PhosphorGlyph");
    qmlRegisterAnonymousType<QQuickItem>(uri, 1);
    qmlRegisterType<qx::StyleHook>(uri, 1, 0, "StyleHook");
    qmlRegisterSingletonType<qx::SystemTheme>(
        uri, 1, 0, "SystemTheme", [](QQmlEngine*, QJSEngine*) -> QObject* { return new qx::SystemTheme; });
    qmlRegisterUncreatableType<qx::WindowFrame>(
        uri, 1, 0, "WindowFrame", QStringLiteral("Provided by the application"));
    for (const qx::uikit::TypeRegistrar registrar : qx::uikit::registrars())
        registrar();
    qmlRegisterModule(uri, 1, 0);
}

static const QQmlModuleRegistration quilletRegistration("Quillet", qml_register_types_Quillet);
