#pragma once

#include "capture/settings/page_set.h"

#include "qx/platform/errors.h"

#include <mutex>

namespace qx {

// The pages currently locked resident.
class PinnedPages {
public:
    PinnedPages() = default;
    ~PinnedPages();
    PinnedPages(const PinnedPages&) = delete;
    PinnedPages& operator=(const PinnedPages&) = delete;

    // Locks the committed part of `wanted` and unlocks what is no longer
    // wanted; the bytes now locked. A refusal for lack of memory or rights
    // stops locking and is kept in lastError.
    std::uint64_t pin(const PageSet& wanted);
    platform::ErrorCode lastError() const;
    std::uint64_t bytes() const;

private:
    mutable std::mutex mutex_;
    PageSet pinned_;
    platform::ErrorCode lastError_ = platform::error::success;
};

} // namespace qx
