#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The toolbar's rounded-corner button: the radius steps, the ring around the
// selection and its pixels, and the table recognition requests.
int runRoundedCorners(const QStringList& arguments);

} // namespace qx::captureplugin::preview
