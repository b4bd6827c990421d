/*
 * Keeps a mutex-guarded set of memory pages, started from the first non-empty set added. After
 * that a page joins only when two add calls in a row contain it, and refresh removes pages no
 * longer committed.
 */
#include "capture/settings/hot_pages.h"

namespace qx {

std::uint64_t HotPages::bytes() const
{
    std::lock_guard lock(mutex_);
    return hot_.bytes();
}

PageSet HotPages::snapshot() const
{
    std::lock_guard lock(mutex_);
    return hot_;
}

void HotPages::add(const PageSet& fresh)
{
    std::lock_guard lock(mutex_);
    if (hot_.empty()) {
        base_ = PageSet::limit(fresh, baseLimit);
        hot_ = base_;
        baseBytes_ = base_.bytes();
        candidates_ = {};
        // A first set cut down to baseLimit stops growth, so later adds return early.
        growing_ = hot_.bytes() == fresh.bytes();
        return;
    }
    if (!growing_)
        return;
    hot_ = PageSet::unite(hot_, PageSet::intersect(fresh, candidates_));
    candidates_ = PageSet::subtract(fresh, hot_);
    // Growth past the bound falls back to the base: a 10 MiB base allows 10 + 32 = 42 MiB.
    if (hot_.bytes() > base_.bytes() + std::max<std::uint64_t>(base_.bytes(), 32ull << 20)) {
        hot_ = base_;
        candidates_ = {};
    }
}

void HotPages::refresh()
{
    PageSet all;
    {
        std::lock_guard lock(mutex_);
        if (hot_.empty())
            return;
        all = PageSet::unite(PageSet::unite(hot_, candidates_), base_);
    }
    // Queried without the lock; the sets may change meanwhile, so the result is subtracted from
    // their current contents below.
    const PageSet gone = PageSet::subtract(all, PageSet::committed(all));
    if (gone.empty())
        return;
    std::lock_guard lock(mutex_);
    if (hot_.empty())
        return;
    hot_ = PageSet::subtract(hot_, gone);
    candidates_ = PageSet::subtract(candidates_, gone);
    base_ = PageSet::subtract(base_, gone);
    if (hot_.empty()) {
        base_ = candidates_ = {};
        baseBytes_ = 0;
        growing_ = true;
    } else if (base_.bytes() * 2 < baseBytes_) {
        base_ = PageSet::limit(hot_, baseLimit);
        baseBytes_ = base_.bytes();
        growing_ = base_.bytes() == hot_.bytes();
    }
}

PageSet hotPagesUnion(const std::vector<const HotPages*>& sources, std::uint64_t maxBytes)
{
    PageSet all;
    for (const HotPages* source : sources) {
        if (source)
            all = PageSet::unite(all, source->snapshot());
    }
    return PageSet::limit(all, maxBytes);
}

} // namespace qx
