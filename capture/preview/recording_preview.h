#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// "--preview-recording <folder>": the recording panel and the recorder,
// driven as a person would, and with "--auto" two real takes.
int runRecording(const QStringList& arguments);

} // namespace qx::captureplugin::preview
