#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The selection keys of a real capture over a full-screen fixture: exact
// pixels from a drag and from Return, ten remembered regions cycled by R and
// Shift+R, WASD, the arrows, Shift+F, tool digits, typed text and cancel.
// 0 when every check passed without a warning, 4 otherwise, 3 without fixture.
int runSelectionKeys(const QStringList& arguments);

} // namespace qx::captureplugin::preview
