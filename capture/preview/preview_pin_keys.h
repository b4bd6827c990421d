#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The pin key card drawn as the pin manager draws it, from the theme at a
// scale, saved as a design picture; its type must be the menus' type.
int runPinKeys(const QStringList& arguments);

} // namespace qx::captureplugin::preview
