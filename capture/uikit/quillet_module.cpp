/*
 * Gathers the registration functions of the QML module's types and runs them together when the
 * module is registered. Parts add their functions during static initialization, which merely
 * stores them; qml_register_types_Quillet() later calls the listed ones in enum order and then the
 * others in order of arrival. prepareEngine() forces that run once per process and readies each
 * engine it is given.
 */
#include "capture/uikit/quillet_module.h"

#include "capture/settings/capture_settings.h"
#include "capture/uikit/box_glow.h"
#include "capture/uikit/box_shadow.h"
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

#include <map>

namespace qx::uikit {

namespace {

constexpr char uri[] = "Quillet";

// A function-local static is built on first use, so a static initializer in another source file
// can add to it before this file's own have run. The multimap sorts by QuilletType and keeps
// entries of equal type in the order they were added.
std::multimap<QuilletType, TypeRegistrar>& listedRegistrars()
{
    static std::multimap<QuilletType, TypeRegistrar> list;
    return list;
}

QList<TypeRegistrar>& otherRegistrars()
{
    static QList<TypeRegistrar> list;
    return list;
}

void registerKitTypes()
{
    // The lambdas capture nothing and so convert to plain function pointers; no QML call happens
    // until the module is registered.
    addQuilletType(QuilletType::HotkeyRule, [] {
        qmlRegisterSingletonType<HotkeyRuleObject>(
            uri, 1, 0, "HotkeyRule", [](QQmlEngine*, QJSEngine*) -> QObject* { return new HotkeyRuleObject; });
    });
    addQuilletType(QuilletType::PhosphorGlyph, [] { qmlRegisterType<PhosphorGlyph>(uri, 1, 0, "PhosphorGlyph"); });
    addQuilletType(QuilletType::BoxGlow, [] { qmlRegisterType<BoxGlow>(uri, 1, 0, "BoxGlow"); });
    addQuilletType(QuilletType::BoxShadow, [] { qmlRegisterType<BoxShadow>(uri, 1, 0, "BoxShadow"); });
    // Makes QQuickItem known to the module without giving it a name that QML could create it by.
    addQuilletType(QuilletType::AnonymousItem, [] { qmlRegisterAnonymousType<QQuickItem>(uri, 1); });
    addQuilletType(QuilletType::StyleHook, [] { qmlRegisterType<StyleHook>(uri, 1, 0, "StyleHook"); });
    addQuilletType(QuilletType::SystemTheme, [] {
        qmlRegisterSingletonType<SystemTheme>(
            uri, 1, 0, "SystemTheme", [](QQmlEngine*, QJSEngine*) -> QObject* { return new SystemTheme; });
    });
    addQuilletType(QuilletType::WindowFrame, [] {
        qmlRegisterUncreatableType<WindowFrame>(
            uri, 1, 0, "WindowFrame", QStringLiteral("Provided by the application"));
    });
    addQuilletType(QuilletType::CaptureSettings, [] {
        qmlRegisterUncreatableType<captureplugin::CaptureSettings>(
            uri, 1, 0, "CaptureSettings", QStringLiteral("Made by the plugin"));
    });
}

// Exists for its initializer, which runs registerKitTypes() while the program's statics are set
// up.
const bool kitTypesAdded = (registerKitTypes(), true);

} // namespace

void addQuilletType(QuilletType type, TypeRegistrar registrar)
{
    listedRegistrars().emplace(type, registrar);
}

void addQuilletTypes(TypeRegistrar registrar)
{
    otherRegistrars().append(registrar);
}

void prepareEngine(QQmlEngine& engine)
{
    // The module's types are registered here, on the GUI thread, before any
    // import can reach the module from the loader thread.
    static const bool registered = (qml_register_types_Quillet(), true);
    Q_UNUSED(registered);
    // Runs for each engine, but returns early once the regular font is loaded; the import path
    // belongs to the engine and has to be added each time.
    icons::loadPhosphorFonts();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

} // namespace qx::uikit

Q_DECL_EXPORT void qml_register_types_Quillet()
{
    using namespace qx::uikit;
    for (const auto& [type, registrar] : listedRegistrars())
        registrar();
    for (const TypeRegistrar registrar : otherRegistrars())
        registrar();
    qmlRegisterModule(uri, 1, 0);
}

// Hands the function to the QML engine under the module's name, so that an import can trigger the
// registration too.
static const QQmlModuleRegistration quilletRegistration("Quillet", qml_register_types_Quillet);
