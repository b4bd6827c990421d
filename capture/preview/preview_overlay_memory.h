#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The overlay memory check: plain captures one after another, each overlay's
// first frame at its monitor's size, the overlays closing, and their graphics
// given back after pre-warming, after each close and after the release
// delay, with the process's memory logged at each stage. 0 when every
// sub-check passed, else 4.
int runOverlayMemory(const QStringList& arguments);

} // namespace qx::captureplugin::preview
