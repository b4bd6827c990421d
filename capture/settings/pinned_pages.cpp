/*
 * Keeps a chosen set of memory pages locked resident, moving from one set to the next by
 * difference. Each call unlocks what dropped out, locks the committed rest range by range and
 * records only what succeeded. One mutex guards the set and last error, so readers wait while a
 * change runs.
 */
#include "capture/settings/pinned_pages.h"

#include "qx/platform/memory.h"

namespace qx {

PinnedPages::~PinnedPages()
{
    // An empty wanted set makes the difference the whole pinned set, so everything is unlocked.
    pin({});
}

std::uint64_t PinnedPages::pin(const PageSet& wanted)
{
    std::lock_guard lock(mutex_);
    const auto unlock = [](const PageSet& set) {
        const PageSet committed = PageSet::committed(set);
        for (const PageRange& range : committed.ranges())
            platform::unlockRange({range.start, range.length});
    };
    const PageSet before = pinned_;
    unlock(PageSet::subtract(before, wanted));
    lastError_ = platform::error::success;
    const PageSet w = PageSet::committed(wanted);
    if (w.empty()) {
        pinned_ = {};
        return 0;
    }
    prefetchPages(w);
    std::vector<PageRange> locked;
    for (const PageRange& range : w.ranges()) {
        const platform::ErrorCode code = platform::lockRange({range.start, range.length});
        if (code == platform::error::success) {
            locked.push_back(range);
        } else if (code == platform::error::notEnoughMemory || code == platform::error::privilegeNotHeld) {
            // Later ranges stay unlocked after this; any other failure skips just its own range
            // and leaves lastError at success.
            lastError_ = code;
            break;
        }
    }
    pinned_ = PageSet(std::move(locked));
    // Pages locked before that this call could not lock again are let go too.
    unlock(PageSet::subtract(PageSet::intersect(before, wanted), pinned_));
    return pinned_.bytes();
}

platform::ErrorCode PinnedPages::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::uint64_t PinnedPages::bytes() const
{
    std::lock_guard lock(mutex_);
    return pinned_.bytes();
}

} // namespace qx
