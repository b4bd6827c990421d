#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The editor window over a fixture picture; with "--hollow-arrow" the arrow
// tool's hollow toggle is worked too. Saves "edit-window.png".
int runEditWindow(const QStringList& arguments);
// The editor wrapped around pins of four places and sizes; one picture each.
int runEditPin(const QStringList& arguments);

} // namespace qx::captureplugin::preview
