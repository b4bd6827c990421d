#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The one-step captures of the screen under the pointer and of the window in
// front, copied at once or left open to annotate, on the real desktop.
int runWhole(const QStringList& arguments);

} // namespace qx::captureplugin::preview
