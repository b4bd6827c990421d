#pragma once

namespace qx::captureplugin::preview {

struct ToolbarCheck;

// Freehand pen strokes through the overlay's pointer routing: the live stroke
// against the export, the pointer's tip and a click's dot; the exit code.
int runBrushStrokes(ToolbarCheck& check);

} // namespace qx::captureplugin::preview
