#pragma once

class QQuickWindow;

namespace qx::uikit {

// Lets a hidden window's scene graph drop the nodes of the items deleted
// since its last frame. Qt Quick's software renderer deletes them only when
// it next syncs the scene, which a hidden window never does, so they keep
// their glyph runs, font engines and pictures: the window is drawn once off
// screen for that. Other renderers give their scene back on release and are
// left alone. False when nothing was drawn.
bool sweepHiddenScene(QQuickWindow* window);

} // namespace qx::uikit
