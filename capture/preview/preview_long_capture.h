#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// Processes pending events for at most 10 ms, sleeps 5 ms, and repeats until
// `ms` have passed; at least one pass.
void idleFor(int ms);

// "--preview-long-capture": one long capture over a page the check draws
// itself, stitched and compared with the picture the page must give. The
// failure count; 3 when it cannot be set up.
int runLongCapture(const QStringList& arguments);

} // namespace qx::captureplugin::preview
