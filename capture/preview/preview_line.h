#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The clothesline check: a real line host over a scratch folder, pictures
// hung on it, the line brought down and sent up, its window, its cards'
// pixels, its frame times, CPU time and memory. 0 when every sub-check
// passed, else 4.
int runLine(const QStringList& arguments);

} // namespace qx::captureplugin::preview
