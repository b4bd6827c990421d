#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The size label of the capture overlay over six selections of a painted
// document: on the screen, outside the selection when there is room, inside
// for the whole screen, never over the toolbar. Ends through finish, 3 when
// the overlay cannot be made.
int runSizeLabel(const QStringList& arguments);

} // namespace qx::captureplugin::preview
