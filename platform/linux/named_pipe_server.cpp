/*
 * Server end of a local byte stream: create binds and listens, waitForClient takes a client of the
 * same user, and read and write then work on that client until close. Waiting goes through
 * waitFor, which polls the descriptor together with an eventfd. cancel fires that eventfd, and it
 * stays fired until the next create drains it, so later waits end at once too. writeLock_ guards
 * the client descriptor in write, in close and when waitForClient assigns it.
 */
#include "qx/platform/named_pipe_server.h"

#include "platform/linux/runtime_socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace qx::platform {

namespace {

// Waits until `fd` shows `events` (success), the time runs out (waitTimeout;
// a negative time never does) or the cancel descriptor fires (operationAborted).
ErrorCode waitFor(int fd, short events, int cancelFd, int timeoutMs)
{
    pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        const int n = ::poll(fds, 2, wait);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return lastError();
        if (fds[1].revents & POLLIN)
            return error::operationAborted;
        if (n == 0)
            return error::waitTimeout;
        // A hang-up or an error on fd also ends up here as success; the caller's next accept, recv
        // or send then reports it.
        return error::success;
    }
}

} // namespace

NamedPipeServer::NamedPipeServer()
    : cancelFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

NamedPipeServer::~NamedPipeServer()
{
    close();
    if (cancelFd_ >= 0)
        ::close(cancelFd_);
}

ErrorCode NamedPipeServer::create(std::string_view name)
{
    close();
    std::uint64_t drained = 0;
    if (cancelFd_ >= 0)
        (void)!::read(cancelFd_, &drained, sizeof drained);
    sockaddr_un address{};
    if (const ErrorCode e = runtimeSocketAddress(name, address); e != error::success)
        return e;
    const std::string path = address.sun_path;

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return lastError();
    // The folder is 0700; the mask keeps the socket 0600 from its first moment.
    const mode_t oldMask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int bindErrno = errno;
    ::umask(oldMask);
    if (bound != 0) {
        ::close(fd);
        // bind fails on a path that already exists and does not replace it. That file was not made
        // here, so it is left in place.
        return bindErrno == EADDRINUSE ? error::alreadyExists : fromErrno(bindErrno);
    }
    // The queue is kept short; a non-blocking client that finds it full gets EAGAIN, which
    // NamedPipeClient::connect treats as busy and tries again.
    if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 1) != 0) {
        // Taken before the clean-up calls can change errno. The path was created by the bind
        // above, so this time it is removed.
        const ErrorCode e = lastError();
        ::unlink(path.c_str());
        ::close(fd);
        return e;
    }
    listenFd_ = fd;
    path_ = path;
    return error::success;
}

ErrorCode NamedPipeServer::waitForClient()
{
    if (listenFd_ < 0)
        return error::invalidHandle;
    for (;;) {
        const ErrorCode waited = waitFor(listenFd_, POLLIN, cancelFd_, -1);
        if (waited != error::success)
            return waited;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            // A client can leave between the poll and accept4. The listener is non-blocking, so
            // that shows up as an error instead of a hang, and the wait starts over.
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)
                continue;
            return lastError();
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        // A peer of another user is dropped and the wait goes on, so it does not use up the call
        // meant for the expected client.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid() || peer.pid <= 0) {
            ::close(fd);
            continue;
        }
        std::lock_guard lock(writeLock_);
        clientFd_ = fd;
        clientPid_ = static_cast<std::uint32_t>(peer.pid);
        return error::success;
    }
}

NamedPipeServer::ReadResult NamedPipeServer::read(char* buffer, std::size_t size)
{
    if (clientFd_ < 0)
        return {0, error::invalidHandle};
    for (;;) {
        const ErrorCode waited = waitFor(clientFd_, POLLIN, cancelFd_, -1);
        if (waited != error::success)
            return {0, waited};
        const ssize_t got = ::recv(clientFd_, buffer, size, 0);
        if (got >= 0)
            return {static_cast<std::size_t>(got), error::success};
        if (errno == EINTR || errno == EAGAIN)
            continue;
        return {0, lastError()};
    }
}

// timeoutMs covers the whole buffer, not each send: with 100, a first wait of 70 ms leaves 30 for
// the next. It is looked at when the socket is full, and a negative value acts like 0 here, unlike
// in waitFor. After a timeout part of the bytes may already be sent.
ErrorCode NamedPipeServer::write(const char* bytes, std::size_t size, int timeoutMs)
{
    std::lock_guard lock(writeLock_);
    if (clientFd_ < 0)
        return error::invalidHandle;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t sent = ::send(clientFd_, bytes + done, size - done, MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<std::size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            const ErrorCode waited
                = waitFor(clientFd_, POLLOUT, cancelFd_, static_cast<int>(std::max<long long>(0, left.count())));
            if (waited != error::success)
                return waited;
            continue;
        }
        return sent == 0 ? error::brokenPipe : lastError();
    }
    return error::success;
}

// Takes no lock, so it gets through while a write holds writeLock_ during its wait.
void NamedPipeServer::cancel()
{
    const std::uint64_t one = 1;
    if (cancelFd_ >= 0)
        (void)!::write(cancelFd_, &one, sizeof one);
}

void NamedPipeServer::close()
{
    {
        // Waits for a running write to leave; a cancel beforehand makes that write give up early.
        std::lock_guard lock(writeLock_);
        if (clientFd_ >= 0)
            ::close(clientFd_);
        clientFd_ = -1;
        clientPid_ = 0;
    }
    // path_ is set together with listenFd_, so the unlink concerns a socket that this object bound
    // itself.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }
    listenFd_ = -1;
    path_.clear();
}

} // namespace qx::platform
