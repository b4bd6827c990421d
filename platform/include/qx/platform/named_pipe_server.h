#pragma once

#include "qx/platform/errors.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// The server end of a per-user named pipe with one instance: a Unix stream
// socket of that name in the runtime folder, mode 0600. A client is accepted
// only when its uid is ours (checked before a byte is read).
namespace qx::platform {

class NamedPipeServer {
public:
    NamedPipeServer();
    ~NamedPipeServer();
    NamedPipeServer(const NamedPipeServer&) = delete;
    NamedPipeServer& operator=(const NamedPipeServer&) = delete;

    // Makes the pipe `name`. Errors: alreadyExists (a socket of that name is
    // there), accessDenied (the runtime folder fails its checks), invalidName.
    ErrorCode create(std::string_view name);
    bool isOpen() const { return listenFd_ >= 0; }

    // Waits for the one client. A client running as another user is refused
    // (its connection closed) and the wait goes on. Errors: operationAborted
    // (cancel), invalidHandle (no pipe).
    ErrorCode waitForClient();
    // The connected client's process id; 0 without one.
    std::uint32_t clientProcessId() const { return clientPid_; }

    struct ReadResult {
        std::size_t bytes = 0; // 0 with success: the client closed its end
        ErrorCode error = error::success; // operationAborted (cancel), brokenPipe, invalidHandle
    };
    // Waits (no limit) for data from the client and reads what is there.
    ReadResult read(char* buffer, std::size_t size);
    // Writes all of `bytes` within `timeoutMs`; one caller at a time, from any
    // thread. Errors: waitTimeout, operationAborted, brokenPipe, invalidHandle.
    ErrorCode write(const char* bytes, std::size_t size, int timeoutMs);
    // Makes every wait, read and write in progress, and every later one until
    // the next create, fail with operationAborted. Callable from any thread.
    void cancel();
    // Drops the client and the pipe and removes its name.
    void close();

private:
    int listenFd_ = -1;
    int clientFd_ = -1;
    int cancelFd_ = -1;
    std::uint32_t clientPid_ = 0;
    std::string path_;
    std::mutex writeLock_;
};

} // namespace qx::platform
