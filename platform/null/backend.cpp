/*
 * Reads QX_PLATFORM_BACKEND once, at the first call; later changes to the variable have no effect.
 */
#include "qx/platform/backend.h"

#include <cstdlib>
#include <cstring>

namespace qx::platform {

bool nullBackend()
{
    static const bool chosen = [] {
        const char* name = std::getenv("QX_PLATFORM_BACKEND");
        return name && std::strcmp(name, "null") == 0;
    }();
    return chosen;
}

} // namespace qx::platform
