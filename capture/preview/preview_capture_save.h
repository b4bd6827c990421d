#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The capture-save check: a real capture over a full-screen fixture, saved
// through Ctrl+S, the save button and its menu, while a timer drives the
// save picker the capture opens. 0 when every sub-check passed, 4 when one
// failed or a capture did not open, 3 when the fixture cannot be made.
int runCaptureSave(const QStringList& arguments);

} // namespace qx::captureplugin::preview
