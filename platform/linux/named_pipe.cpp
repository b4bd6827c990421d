/*
 * Client end of a local byte stream over a Unix domain socket, holding one connection at a time.
 * connect finds the socket by name, keeps it if the peer runs as the same user, and stores the
 * descriptor that read and write then use. cancel signals an eventfd that both of them poll beside
 * the socket. They do not consume the signal, so it stays in force until the next connect drains
 * it.
 */
#include "qx/platform/named_pipe.h"

#include "platform/linux/runtime_socket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace qx::platform {

namespace {

// A connect that is neither done nor refused: the server's queue is full.
bool isBusy(int e)
{
    return e == EAGAIN || e == EINPROGRESS;
}

} // namespace

NamedPipeClient::NamedPipeClient()
    : cancelFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

NamedPipeClient::~NamedPipeClient()
{
    close();
    if (cancelFd_ >= 0)
        ::close(cancelFd_);
}

void NamedPipeClient::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    serverPid_ = 0;
}

ErrorCode NamedPipeClient::connect(std::string_view name, std::uint32_t busyBudgetMs)
{
    close();
    std::uint64_t drained = 0;
    // A cancel left over from the last connection would abort the first read of the new one. The
    // eventfd is non-blocking, so this returns at once when there is none.
    if (cancelFd_ >= 0)
        (void)!::read(cancelFd_, &drained, sizeof drained);
    sockaddr_un address{};
    if (const ErrorCode e = runtimeSocketAddress(name, address); e != error::success)
        return e;

    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return lastError();
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            ucred peer{};
            socklen_t length = sizeof peer;
            // The kernel's record of the peer decides: a server under another user is refused
            // although the connect itself worked.
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) {
                ::close(fd);
                return error::accessDenied;
            }
            fd_ = fd;
            serverPid_ = static_cast<std::uint32_t>(peer.pid);
            return error::success;
        }
        const int e = errno;
        ::close(fd);
        // ECONNREFUSED on an existing path means that nobody listens there, which counts as no
        // server at all.
        if (e == ENOENT || e == ECONNREFUSED)
            return error::fileNotFound;
        if (!isBusy(e))
            return fromErrno(e);
        const auto spent = std::chrono::steady_clock::now() - start;
        // Checked after a failed try, so a budget of 0 still gives one try, and 25 gives tries at
        // about 0, 10, 20 and 30 ms before pipeBusy.
        if (spent >= std::chrono::milliseconds(busyBudgetMs))
            return error::pipeBusy;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

NamedPipeClient::ReadResult NamedPipeClient::read(char* buffer, std::size_t size, int timeoutMs)
{
    if (fd_ < 0)
        return {0, error::invalidHandle};
    pollfd fds[2] = {{fd_, POLLIN, 0}, {cancelFd_, POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        int ready = ::poll(fds, 2, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return {0, lastError()};
        // Looked at before the data, so a cancel wins even when bytes are waiting.
        if (fds[1].revents & POLLIN)
            return {0, error::operationAborted};
        if (ready == 0)
            return {0, error::waitTimeout};
        ssize_t got = ::recv(fd_, buffer, size, 0);
        // For a size above 0, success with 0 bytes means that the server closed its end.
        if (got >= 0)
            return {static_cast<std::size_t>(got), error::success};
        if (errno == EINTR || errno == EAGAIN)
            continue;
        return {0, lastError()};
    }
}

// Sends the whole buffer or fails, with no time limit: a full socket is waited on until it drains
// or cancel comes. After a failure part of the bytes may already be out. The lock keeps the bytes
// of two writing threads from mixing.
ErrorCode NamedPipeClient::write(const char* bytes, std::size_t size)
{
    std::lock_guard lock(writeLock_);
    if (fd_ < 0)
        return error::invalidHandle;
    std::size_t done = 0;
    while (done < size) {
        ssize_t sent = ::send(fd_, bytes + done, std::min<std::size_t>(size - done, 1048576), MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            pollfd fds[2] = {{fd_, POLLOUT, 0}, {cancelFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return lastError();
            if (fds[1].revents & POLLIN)
                return error::operationAborted;
            continue;
        }
        return sent == 0 ? error::brokenPipe : lastError();
    }
    return error::success;
}

void NamedPipeClient::cancel()
{
    std::uint64_t one = 1;
    if (cancelFd_ >= 0)
        (void)!::write(cancelFd_, &one, sizeof one);
}

} // namespace qx::platform
