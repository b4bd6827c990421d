#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The key hints card of the capture overlay through one fixed script: when
// it comes and goes, its rows in each phase, its corner and opacity, its
// sizes from the theme, its keep button, the recall index and the lines of
// thirds beside it. Ends through finish, 3 when the overlay cannot be made.
int runKeyHints(const QStringList& arguments);

} // namespace qx::captureplugin::preview
