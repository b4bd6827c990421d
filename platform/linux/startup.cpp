#include "qx/platform/startup.h"

#include <csignal>

namespace qx::platform {

void prepareProcess()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace qx::platform
