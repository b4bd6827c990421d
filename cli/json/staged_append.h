#pragma once

#include <cstring>
#include <string>

namespace qx::plugin::json {

// Appends to a string through a small buffer, so that many short pieces
// cost one string append per buffer, not one each. The rest goes in when it
// is destroyed.
class StagedAppend {
public:
    explicit StagedAppend(std::string& out)
        : out_(out)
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
                out_.append(bytes, count);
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
        out_.append(buffer_, used_);
        used_ = 0;
    }

private:
    std::string& out_;
    char buffer_[4096];
    std::size_t used_ = 0;
};

} // namespace qx::plugin::json
