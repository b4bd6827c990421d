#pragma once

// The QML module "Quillet" 1.0: the kit's native types, then those that the
// other capture parts add, registered the first time QML imports the module.
namespace qx::uikit {

using TypeRegistrar = void (*)();

// Adds a part's registration; call it from a static initializer of that part.
void addQuilletTypes(TypeRegistrar registrar);

} // namespace qx::uikit

void qml_register_types_Quillet();

class QQmlEngine;

namespace qx::uikit {

// Readies an engine for the module: the icon fonts and the module's resource import path.
void prepareEngine(QQmlEngine& engine);

} // namespace qx::uikit
