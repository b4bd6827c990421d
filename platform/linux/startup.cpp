#include "qx/platform/startup.h"

#include <sys/resource.h>

#include <csignal>

namespace qx::platform {

void prepareProcess()
{
    std::signal(SIGPIPE, SIG_IGN);
}

unsigned long raiseOpenFileLimit(unsigned long wanted)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlim_t target = wanted;
        if (limit.rlim_max != RLIM_INFINITY && target > limit.rlim_max)
            target = limit.rlim_max;
        rlimit raised = limit;
        raised.rlim_cur = target;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? ~0UL : static_cast<unsigned long>(limit.rlim_cur);
}

} // namespace qx::platform
