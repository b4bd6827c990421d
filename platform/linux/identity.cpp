/*
 * Describes the current user and a process's privileges in Windows terms drawn from user ids:
 * effective user 0 counts as elevated and as high integrity, another one as medium.
 */
#include "qx/platform/identity.h"

#include <fstream>
#include <sstream>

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

IntegrityLevel processIntegrity(ProcessId processId)
{
    if (processId == 0)
        return {};
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) != 0)
            continue;
        // The real id comes first and the effective id second.
        std::istringstream fields(line.substr(4));
        long real = -1, effective = -1;
        if (!(fields >> real >> effective))
            return {};
        return {effective == 0 ? highIntegrity : mediumIntegrity, true};
    }
    return {};
}

} // namespace qx::platform
