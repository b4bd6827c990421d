/*
 * Listens on a Unix socket without ever accepting, so the kernel completes a client's connect
 * while nobody reads or answers what it sends. A constructor that fails leaves socket_ at -1,
 * which makes fillQueue() give false at once. The clients fillQueue() connects stay open in
 * queued_ until the destructor, to keep their places in the queue.
 */
#include "tests/platform/desktop/stalled_bus.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx::testhost {

namespace {

// The socket's name; its family unset when the path is too long for one.
sockaddr_un socketName(const std::string& path)
{
    sockaddr_un name{};
    // The path's closing null needs a byte too, hence less than, not equal.
    if (path.size() < sizeof name.sun_path) {
        name.sun_family = AF_UNIX;
        std::memcpy(name.sun_path, path.c_str(), path.size() + 1);
    }
    return name;
}

} // namespace

StalledBus::StalledBus()
{
    const sockaddr_un name = socketName(folder_ / "bus");
    if (name.sun_family != AF_UNIX)
        return;
    socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ >= 0
        && (::bind(socket_, reinterpret_cast<const sockaddr*>(&name), sizeof name) < 0 || ::listen(socket_, 16) < 0)) {
        ::close(socket_);
        socket_ = -1;
    }
}

StalledBus::~StalledBus()
{
    for (int client : queued_)
        ::close(client);
    if (socket_ >= 0)
        ::close(socket_);
}

bool StalledBus::fillQueue()
{
    const sockaddr_un name = socketName(folder_ / "bus");
    while (listening() && queued_.size() < 4096) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (client < 0)
            return false;
        if (::connect(client, reinterpret_cast<const sockaddr*>(&name), sizeof name) < 0) {
            // close() may change errno, so it is read first.
            const bool full = errno == EAGAIN;
            ::close(client);
            return full;
        }
        queued_.push_back(client);
    }
    return false;
}

} // namespace qx::testhost
