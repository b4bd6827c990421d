#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// The annotation layer over a test picture, off-screen: one example of each
// tool family drawn through the model, five results checked, ten pictures.
int runAnnotationPreview(const QStringList& arguments);

} // namespace qx::captureplugin::preview
