#include "qx/platform/startup.h"

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace qx::platform {

namespace {

// A closed standard descriptor would be taken by the next file opened (the X
// connection, a socket), and output meant for it would go there.
void fillClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // open() takes the lowest free number, which is `fd` itself.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd)
            ::close(opened);
    }
}

} // namespace

void prepareProcess()
{
    fillClosedStandardDescriptors();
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
