#pragma once

#include "qx/platform/gl_rasteriser.h"

#include <QtCore/QString>

#include <functional>

namespace qx::captureplugin {

// Which scene graph renderer the plug-in's windows draw with, and why.
struct RendererChoice {
    bool software = false;
    QString reason;
};

// The appearance's "renderer": "software" takes the software renderer, any
// other name ("opengl", "d3d11") OpenGL; empty or "auto" takes the software
// renderer where OpenGL would be a software rasteriser, as `guess` tells
// (asked only then), since Qt Quick's own is lighter and faster there.
RendererChoice chooseRenderer(const QString& setting, const std::function<platform::GlRasteriser()>& guess);

} // namespace qx::captureplugin
