#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// "--code-marks": the button beside a QR code found in a resting selection
// on a real capture overlay, its place, how tools hide it and what a click on
// it finishes.
int runCodeMarks(const QStringList& arguments);

} // namespace qx::captureplugin::preview
