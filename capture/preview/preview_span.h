#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// Real captures over two monitors side by side, driven by real pointer
// input across the seam: the spanning selection, one toolbar, the size box
// clear of it, the copied pixels of both monitors with black where none is,
// an annotation over the seam, and the wheel and a click picking every
// monitor. 5 with one monitor, 3 without fixture, 4 when the overlays do not
// come up, 1 when a check failed, else the warnings capped at 100.
int runSpan(const QStringList& arguments);

} // namespace qx::captureplugin::preview
