#pragma once

#include <QtCore/QString>

namespace qx::captureplugin {

// Registers the host's UI font ("fonts/AlibabaPuHuiTi-3-55-Regular.ttf" in
// the host folder) and makes it the application font; without it the system
// font stays and a warning is logged.
void loadUiFont(const QString& hostFolder);

} // namespace qx::captureplugin
