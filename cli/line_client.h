#pragma once

#include "qx/platform/named_pipe.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The host's per-user pipe carrying LF-terminated lines, with time limits.
namespace qx::pipe {

std::string currentUserSid();
// "Quillet.Mcp." and the user's SID.
std::string userPipeName();

class LineClient {
public:
    // `error` (may be null) receives the Win32 error on failure: 2 no server, 231 busy, 5 another user's server.
    bool connect(std::string_view name, std::uint32_t busyBudgetMs, int* error);
    // One message without its line end (one CR before the LF is dropped).
    // `timeoutMs` bounds each wait for data; negative waits without limit.
    bool readLine(std::string& line, int timeoutMs);

    // The next line read in pieces, for a reader that works while it arrives:
    // the bytes of the line received and not yet dropped (without its LF),
    // and whether its LF has arrived.
    std::string_view lineSoFar(bool& complete);
    // Drops the first `count` bytes of the line.
    void dropLineBytes(std::size_t count);
    // Reads more of the line; fails the way readLine fails.
    bool readMore(int timeoutMs);
    // Drops the rest of the line and its LF, which has arrived.
    void endLine();
    bool write(std::string_view bytes);
    // Ends a read or write in progress at once; from any thread.
    void cancelIo();
    std::uint32_t serverProcessId() const { return pipe_.serverProcessId(); }
    bool timedOut() const { return timedOut_; }

private:
    // The bytes received and not yet handed out.
    std::string_view pending() const { return std::string_view(bytes_.data() + begin_, end_ - begin_); }
    void consume(std::size_t count);

    platform::NamedPipeClient pipe_;
    bool timedOut_ = false;
    // Received bytes live in bytes_[begin_, end_); reads go straight in after them.
    std::vector<char> bytes_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    // Bytes at the start of pending() known to hold no line feed.
    std::size_t scanned_ = 0;
    // Bytes of the current line dropped before the buffer's start.
    std::size_t lineDropped_ = 0;
};

} // namespace qx::pipe
