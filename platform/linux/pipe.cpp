/*
 * Moves bytes and open descriptors over Unix sockets, with a few small descriptor helpers beside
 * that. channelSend attaches at most one descriptor as ancillary data; channelReceive collects
 * what came along through takeHandles, which hands it to the caller or closes it. Reads and sends
 * broken by a signal are repeated, and other failures come back as -1 with errno set.
 */
#include "qx/platform/pipe.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qx::platform {

namespace {

constexpr std::size_t maxHandlesPerMessage = 16;

void takeHandles(msghdr& message, std::vector<NativeHandle>* handles)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
            continue;
        // CMSG_LEN(0) is the header's share: on 64-bit Linux two descriptors give a cmsg_len of
        // 24, and (24 - 16) / 4 is 2.
        std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const unsigned char* data = CMSG_DATA(c);
        for (std::size_t i = 0; i < count; ++i) {
            int fd;
            std::memcpy(&fd, data + i * sizeof(int), sizeof(int));
            // A received descriptor is already open in this process, so one that nobody takes must
            // be closed or it leaks.
            if (handles)
                handles->push_back(fd);
            else
                ::close(fd);
        }
    }
}

} // namespace

std::int64_t channelReceive(NativeHandle channel, void* buffer, std::size_t length, std::vector<NativeHandle>* handles)
{
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int) * maxHandlesPerMessage)];
    for (;;) {
        iovec io{buffer, length};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n = ::recvmsg(channel, &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        if (n >= 0)
            takeHandles(message, handles);
        return n;
    }
}

// May send less than length. The descriptor travels with the first part, so the rest must be sent
// without it. The kernel passes on a duplicate, and the caller still has to close its own handle.
std::int64_t channelSend(NativeHandle channel, const void* buffer, std::size_t length, NativeHandle handle)
{
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))];
    for (;;) {
        iovec io{const_cast<void*>(buffer), length};
        msghdr message{};
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        if (handle != invalidHandle) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr* c = CMSG_FIRSTHDR(&message);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(c), &handle, sizeof(int));
        }
        ssize_t n = ::sendmsg(channel, &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// Both ends start out close-on-exec; setInheritable can open one of them up for a child program.
bool createChannelPair(NativeHandle& first, NativeHandle& second)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    first = fds[0];
    second = fds[1];
    return true;
}

bool setInheritable(NativeHandle handle, bool inheritable)
{
    int flags = ::fcntl(handle, F_GETFD);
    if (flags < 0)
        return false;
    flags = inheritable ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC);
    return ::fcntl(handle, F_SETFD, flags) == 0;
}

std::int64_t readAt(NativeHandle file, void* buffer, std::size_t length, std::uint64_t offset)
{
    // An offset this large would turn negative as off_t, so it is answered like a read past the
    // end of the file.
    if (offset > static_cast<std::uint64_t>(INT64_MAX))
        return 0;
    for (;;) {
        ssize_t n = ::pread(file, buffer, length, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

bool isRegularFile(NativeHandle file)
{
    struct stat st;
    return file >= 0 && ::fstat(file, &st) == 0 && S_ISREG(st.st_mode);
}

void closeHandle(NativeHandle handle)
{
    if (handle >= 0)
        ::close(handle);
}

} // namespace qx::platform
