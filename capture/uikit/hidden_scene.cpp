/*
 * Draws one off-screen frame of a hidden window through grabWindow, whose scene sync frees the
 * deleted items' nodes; the picture is thrown away.
 */
#include "capture/uikit/hidden_scene.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace qx::uikit {

bool sweepHiddenScene(QQuickWindow* window)
{
    if (!window || window->isVisible() || !window->rendererInterface()
        || window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
        return false;
    return !window->grabWindow().isNull();
}

} // namespace qx::uikit
