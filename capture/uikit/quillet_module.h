#pragma once

// The QML module "Quillet" 1.0: the kit's native types, then those that the
// other capture parts add, registered the first time QML imports the module.
namespace qx::uikit {

using TypeRegistrar = void (*)();

// The module's native types in the order they are registered.
enum class QuilletType {
    HotkeyRule,
    PhosphorGlyph,
    BoxGlow,
    BoxShadow,
    AnonymousItem,
    StyleHook,
    SystemTheme,
    WindowFrame,
    AnnotationCanvas,
    AnnotationModel,
    CaptureEditor,
    CaptureFormula,
    CaptureImage,
    CaptureLoupe,
    CaptureOcr,
    CapturePointer,
    CaptureScreen,
    CaptureSession,
    FormulaView,
    LaserTrail,
    LongCapture,
    PictureView,
    Presenter,
    PresenterScreen,
    Recorder,
    PresenterState,
    CaptureSettings,
};

// Adds the registration of one of the module's types; the module runs them in
// the order of QuilletType, whatever the order they were added in. Call it from
// a static initializer of the part that provides the type.
void addQuilletType(QuilletType type, TypeRegistrar registrar);

// Adds a part's registration of types outside that list; these run after the
// listed ones, in the order they were added.
void addQuilletTypes(TypeRegistrar registrar);

} // namespace qx::uikit

void qml_register_types_Quillet();

class QQmlEngine;

namespace qx::uikit {

// Readies an engine for the module: the icon fonts and the module's resource import path.
void prepareEngine(QQmlEngine& engine);

} // namespace qx::uikit
