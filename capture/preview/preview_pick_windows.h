#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// Picking before a selection: the element under the pointer, Tab's switch to
// whole windows and back, its notice, mark and hint, and Tab with a selection.
int runPickWindows(const QStringList& arguments);

} // namespace qx::captureplugin::preview
