#pragma once

// The Unix socket address of a name in the runtime folder, shared by the
// pipe client and server.

#include "qx/platform/runtime.h"

#include <cstring>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>

namespace qx::platform {

inline ErrorCode runtimeSocketAddress(std::string_view name, sockaddr_un& address)
{
    ErrorCode folderError = error::success;
    const std::string path = runtimePath(name, &folderError);
    if (path.empty())
        return folderError == error::success ? error::invalidName : folderError;
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return error::filenameExcedRange;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return error::success;
}

} // namespace qx::platform
