#pragma once

#include <string>
#include <vector>

// What the X server tells of the graphics adapters that drive its screens.
namespace qx::platform {

// The names of the server's RandR providers (a driver's name such as
// "modesetting" or "NVIDIA-0"), in the server's order, each once; empty for
// a server without providers (a virtual one) or without a display.
std::vector<std::string> graphicsProviders();

} // namespace qx::platform
