/*
 * Cuts the bytes of a pipe into lines through one buffer. readLine hands over a whole line; a
 * reader that wants pieces loops over lineSoFar, dropLineBytes and readMore, then calls endLine.
 * Both ways share the same positions in the buffer, and scanned_ and lineDropped_ go back to zero
 * when a line ends.
 */
#include "cli/line_client.h"

#include "qx/platform/identity.h"

#include <algorithm>
#include <cstring>

namespace qx::pipe {

namespace {

constexpr std::size_t lineLimit = 16777216;
constexpr std::size_t readSize = 65536;

} // namespace

std::string currentUserSid()
{
    return platform::currentUserSid();
}

std::string userPipeName()
{
    return "Quillet.Mcp." + currentUserSid();
}

bool LineClient::connect(std::string_view name, std::uint32_t busyBudgetMs, int* error)
{
    platform::ErrorCode code = pipe_.connect(name, busyBudgetMs);
    // Bytes left from an earlier connection must not become the start of a new line.
    begin_ = end_ = 0;
    scanned_ = 0;
    lineDropped_ = 0;
    if (error)
        *error = static_cast<int>(code);
    return code == platform::error::success;
}

void LineClient::consume(std::size_t count)
{
    begin_ += count;
    // An emptied buffer restarts at the front, which spares readMore a move.
    if (begin_ == end_)
        begin_ = end_ = 0;
}

bool LineClient::readLine(std::string& line, int timeoutMs)
{
    timedOut_ = false;
    for (;;) {
        const std::string_view bytes = pending();
        std::size_t feed = bytes.find('\n', scanned_);
        if (feed != std::string_view::npos) {
            // For "ok" followed by CR and LF, feed is 3, so the line gets 2 bytes and 4 are
            // consumed.
            std::size_t end = feed > 0 && bytes[feed - 1] == '\r' ? feed - 1 : feed;
            line.assign(bytes.substr(0, end));
            consume(feed + 1);
            scanned_ = 0;
            lineDropped_ = 0;
            return true;
        }
        scanned_ = bytes.size();
        if (!readMore(timeoutMs))
            return false;
    }
}

std::string_view LineClient::lineSoFar(bool& complete)
{
    const std::string_view bytes = pending();
    std::size_t feed = bytes.find('\n', scanned_);
    complete = feed != std::string_view::npos;
    scanned_ = complete ? feed : bytes.size();
    return bytes.substr(0, scanned_);
}

void LineClient::dropLineBytes(std::size_t count)
{
    // scanned_ ends before the line feed, so the clamp keeps the next line whole.
    count = std::min(count, scanned_);
    consume(count);
    scanned_ -= count;
    lineDropped_ += count;
}

bool LineClient::readMore(int timeoutMs)
{
    timedOut_ = false;
    // Dropped bytes count too, so reading a line in pieces does not lift the limit.
    if (!pipe_.isOpen() || lineDropped_ + (end_ - begin_) > lineLimit)
        return false;
    if (bytes_.size() - end_ < readSize) {
        // Moving or resizing here invalidates views that lineSoFar returned earlier. The buffer
        // grows just when moving frees too little.
        if (begin_ > 0) {
            std::memmove(bytes_.data(), bytes_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        if (bytes_.size() - end_ < readSize)
            bytes_.resize(std::max(bytes_.size() * 2, end_ + readSize));
    }
    auto result = pipe_.read(bytes_.data() + end_, readSize, timeoutMs);
    if (result.error != platform::error::success) {
        timedOut_ = result.error == platform::error::waitTimeout;
        return false;
    }
    // A successful read of nothing also counts as a failure, with timedOut_ still false.
    if (result.bytes == 0)
        return false;
    end_ += result.bytes;
    return true;
}

void LineClient::endLine()
{
    bool complete = false;
    lineSoFar(complete);
    consume(complete ? scanned_ + 1 : scanned_);
    scanned_ = 0;
    lineDropped_ = 0;
}

bool LineClient::write(std::string_view bytes)
{
    return pipe_.write(bytes.data(), bytes.size()) == platform::error::success;
}

void LineClient::cancelIo()
{
    pipe_.cancel();
}

} // namespace qx::pipe
