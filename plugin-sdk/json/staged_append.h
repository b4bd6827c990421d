#pragma once

#include <algorithm>
#include <cstring>
#include <string>

namespace qx::plugin::json {

// Appends to a string through a small buffer, so that many short pieces
// cost one string append per buffer, not one each. The rest goes in when it
// is destroyed.
class StagedAppend {
public:
    // Past `limit` bytes in `out` the rest is dropped.
    explicit StagedAppend(std::string& out, std::size_t limit = std::string::npos)
        : out_(out)
        , limit_(limit)
    {
    }
    ~StagedAppend() { flush(); }
    StagedAppend(const StagedAppend&) = delete;
    StagedAppend& operator=(const StagedAppend&) = delete;

    void put(char c)
    {
        if (used_ == sizeof buffer_)
            flush();
        buffer_[used_++] = c;
    }

    void put(const char* bytes, std::size_t count)
    {
        if (count > sizeof buffer_ - used_) {
            flush();
            if (count >= sizeof buffer_) {
                append(bytes, count);
                return;
            }
        }
        std::memcpy(buffer_ + used_, bytes, count);
        used_ += count;
    }

    // Room for `count` bytes (at most the buffer's size) written in place,
    // then handed in with commit.
    char* space(std::size_t count)
    {
        if (count > sizeof buffer_ - used_)
            flush();
        return buffer_ + used_;
    }
    void commit(std::size_t count) { used_ += count; }

    void flush()
    {
        append(buffer_, used_);
        used_ = 0;
    }

private:
    void append(const char* bytes, std::size_t count)
    {
        if (limit_ == std::string::npos) {
            out_.append(bytes, count);
        } else if (out_.size() < limit_) {
            out_.append(bytes, std::min(count, limit_ - out_.size()));
            if (out_.size() == limit_) {
                dropCutSequence();
                limit_ = out_.size();
            }
        }
    }

    // Removes a UTF-8 sequence that the limit cut short at the end.
    void dropCutSequence()
    {
        std::size_t start = out_.size();
        while (start > 0 && out_.size() - start < 4 && (static_cast<unsigned char>(out_[start - 1]) & 0xC0) == 0x80)
            --start;
        if (start == 0)
            return;
        const auto lead = static_cast<unsigned char>(out_[start - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (out_.size() - (start - 1) < length)
            out_.resize(start - 1);
    }

    std::string& out_;
    std::size_t limit_;
    char buffer_[4096];
    std::size_t used_ = 0;
};

} // namespace qx::plugin::json
