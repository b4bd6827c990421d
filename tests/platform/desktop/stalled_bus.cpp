#include "tests/platform/desktop/stalled_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace qx::testhost {

StalledBus::StalledBus()
{
    sockaddr_un name{};
    name.sun_family = AF_UNIX;
    const std::string path = folder_ / "bus";
    if (path.size() >= sizeof name.sun_path)
        return;
    std::memcpy(name.sun_path, path.c_str(), path.size() + 1);
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ >= 0
        && (::bind(socket_, reinterpret_cast<const sockaddr*>(&name), sizeof name) < 0 || ::listen(socket_, 16) < 0)) {
        ::close(socket_);
        socket_ = -1;
    }
}

StalledBus::~StalledBus()
{
    if (socket_ >= 0)
        ::close(socket_);
}

} // namespace qx::testhost
