#pragma once

#include "qx/platform/pipe.h"

#include <cstdint>

namespace qx::extract {

// Random-access bytes of one document. Every reader goes through it.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t size() const = 0;
    // Copies up to `length` bytes at `offset`; fewer only at the end of the
    // document or on a failed read; 0 at or beyond the end.
    virtual std::uint64_t read(std::uint64_t offset, void* buffer, std::uint64_t length) = 0;
};

// The host's open document. The size is the host's figure; the handle is not
// owned. A handle that is no regular file reads as empty.
class HandleSource final : public Source {
public:
    HandleSource(platform::NativeHandle handle, std::uint64_t size);
    std::uint64_t size() const override { return size_; }
    std::uint64_t read(std::uint64_t offset, void* buffer, std::uint64_t length) override;

private:
    platform::NativeHandle handle_;
    std::uint64_t size_;
    bool readable_;
};

} // namespace qx::extract
