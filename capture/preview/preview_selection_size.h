#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The size box of a real capture over a full-screen fixture: the label at
// rest, the panel by F and by a click, presets, typed sizes, Tab, Enter, the
// arrows, the ratio lock and its list, Esc, and the copy at the size asked
// for. 0 when every check passed without a warning, 4 otherwise, 3 without
// fixture.
int runSelectionSize(const QStringList& arguments);

} // namespace qx::captureplugin::preview
