#pragma once

#include <QtCore/QStringList>

namespace qx::captureplugin::preview {

// "--preview-formula": the real formula controller and panel with a scripted
// model tool, walked through the model download and, when a formula model
// and the recognition runtime are at hand, through a real reading; checks
// the copy formats and what cannot be drawn.
int runFormula(const QStringList& arguments);

} // namespace qx::captureplugin::preview
