#include "cli/line_client.h"

#include "qx/platform/identity.h"

#include <algorithm>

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
    buffer_.clear();
    scanned_ = 0;
    if (error)
        *error = static_cast<int>(code);
    return code == platform::error::success;
}

bool LineClient::readLine(std::string& line, int timeoutMs)
{
    timedOut_ = false;
    for (;;) {
        std::size_t feed = buffer_.find('\n', scanned_);
        if (feed != std::string::npos) {
            std::size_t end = feed > 0 && buffer_[feed - 1] == '\r' ? feed - 1 : feed;
            line.assign(buffer_, 0, end);
            buffer_.erase(0, feed + 1);
            scanned_ = 0;
            lineDropped_ = 0;
            return true;
        }
        scanned_ = buffer_.size();
        if (!readMore(timeoutMs))
            return false;
    }
}

std::string_view LineClient::lineSoFar(bool& complete)
{
    std::size_t feed = buffer_.find('\n', scanned_);
    complete = feed != std::string::npos;
    scanned_ = complete ? feed : buffer_.size();
    return std::string_view(buffer_).substr(0, scanned_);
}

void LineClient::dropLineBytes(std::size_t count)
{
    count = std::min(count, scanned_);
    buffer_.erase(0, count);
    scanned_ -= count;
    lineDropped_ += count;
}

bool LineClient::readMore(int timeoutMs)
{
    timedOut_ = false;
    if (!pipe_.isOpen() || lineDropped_ + buffer_.size() > lineLimit)
        return false;
    char chunk[readSize];
    auto result = pipe_.read(chunk, sizeof chunk, timeoutMs);
    if (result.error != platform::error::success) {
        timedOut_ = result.error == platform::error::waitTimeout;
        return false;
    }
    if (result.bytes == 0)
        return false;
    buffer_.append(chunk, result.bytes);
    return true;
}

void LineClient::endLine()
{
    bool complete = false;
    lineSoFar(complete);
    buffer_.erase(0, complete ? scanned_ + 1 : scanned_);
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
