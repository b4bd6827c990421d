#pragma once

// Whether the X display named by DISPLAY answers a connection now.
namespace qx::platform {

bool displayReachable();

} // namespace qx::platform
