#include "qx/platform/identity.h"

#include <unistd.h>

namespace qx::platform {

std::string currentUserSid()
{
    return "S-1-22-1-" + std::to_string(::getuid());
}

bool isElevated()
{
    return ::geteuid() == 0;
}

} // namespace qx::platform
