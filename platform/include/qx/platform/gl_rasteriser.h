#pragma once

#include <string>

// Whether OpenGL on the display would be drawn by the CPU, told without
// loading OpenGL into the process.
namespace qx::platform {

struct GlRasteriser {
    bool software = false;
    std::string reason; // why, in a few words for the log
};

// Software (Mesa's llvmpipe, softpipe or swrast) when Mesa is told to draw in
// software (LIBGL_ALWAYS_SOFTWARE, GALLIUM_DRIVER), when the X server offers
// neither DRI3 nor DRI2 nor NVIDIA's own GLX (a virtual or remote display), or
// when no DRI render node is there for the user to open; else the hardware.
// Software without a display.
GlRasteriser guessGlRasteriser();

} // namespace qx::platform
