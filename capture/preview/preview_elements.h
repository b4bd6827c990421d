#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// A real capture over the desktop: at each point of "--elements" lists every
// rectangle the capture offers to pick, smallest first, and saves the
// overlay; 0 when every point offered more than one, 3 for a point on no
// overlay, else 1.
int runElements(const QStringList& arguments);

} // namespace qx::captureplugin::preview
