#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The capture-tools mode: the capture check a further flag names, else the
// annotation preview.
int runCaptureTools(const QStringList& arguments);

// The name of the check that flag chooses ("runSpan", ...); empty for the
// annotation preview.
QString captureToolsCheck(const QStringList& arguments);

} // namespace qx::captureplugin::preview
