#pragma once

#include "capture/settings/page_set.h"

#include <mutex>
#include <vector>

namespace qx {

// Learns, capture after capture, which pages a capture touches: a page seen
// in two consecutive passes becomes hot.
class HotPages {
public:
    static constexpr std::uint64_t baseLimit = 96ull << 20;

    std::uint64_t bytes() const;
    PageSet snapshot() const;
    // One learning pass over the pages a capture touched.
    void add(const PageSet& fresh);
    // Drops pages that are no longer mapped.
    void refresh();

private:
    mutable std::mutex mutex_;
    PageSet hot_;
    PageSet candidates_;
    PageSet base_;
    std::uint64_t baseBytes_ = 0;
    bool growing_ = true;
};

// The hot sets of several learners united and limited to maxBytes.
PageSet hotPagesUnion(const std::vector<const HotPages*>& sources, std::uint64_t maxBytes);

} // namespace qx
