#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// "--preview-capture-settings": the real settings window over a fresh
// settings file in a temporary folder, worked control by control; every
// change is compared in the model, the file read afresh and the control.
int runSettings(const QStringList& arguments);

} // namespace qx::captureplugin::preview
