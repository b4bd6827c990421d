#pragma once

#include "qx/platform/errors.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

// The client end of a per-user named pipe: a Unix stream socket of that name
// in the runtime folder. The server's uid is checked before anything is written.
namespace qx::platform {

class NamedPipeClient {
public:
    NamedPipeClient();
    ~NamedPipeClient();
    NamedPipeClient(const NamedPipeClient&) = delete;
    NamedPipeClient& operator=(const NamedPipeClient&) = delete;

    // Connects to the server of `name`, closing an open connection first. A
    // server whose queue is full is retried for `busyBudgetMs`. Errors:
    // fileNotFound (no server), pipeBusy (still full when the budget ran
    // out), accessDenied (the server runs as another user, or the runtime
    // folder fails its checks), invalidName.
    ErrorCode connect(std::string_view name, std::uint32_t busyBudgetMs);
    bool isOpen() const { return fd_ >= 0; }
    void close();

    struct ReadResult {
        std::size_t bytes = 0; // 0 with success: the server closed the pipe
        ErrorCode error = error::success; // waitTimeout, operationAborted (cancel), brokenPipe
    };
    // Waits at most `timeoutMs` (negative: no limit) for data and reads what is there.
    ReadResult read(char* buffer, std::size_t size, int timeoutMs);
    // Writes all of `bytes`; one caller at a time, from any thread.
    ErrorCode write(const char* bytes, std::size_t size);
    // Makes every read and write in progress, and every later one until the
    // next connect, fail with operationAborted. Callable from any thread.
    void cancel();

    // The server's process id (as the kernel saw it at connect); 0 when closed.
    std::uint32_t serverProcessId() const { return serverPid_; }

private:
    int fd_ = -1;
    int cancelFd_ = -1;
    std::uint32_t serverPid_ = 0;
    std::mutex writeLock_;
};

} // namespace qx::platform
