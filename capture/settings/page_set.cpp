/*
 * Does set arithmetic on address ranges and links it to the platform's memory queries. Every
 * operation collects plain ranges and hands them to the PageSet constructor, which sorts and
 * merges them. The linear walks in subtract and intersect depend on that order and on ranges that
 * never overlap.
 */
#include "capture/settings/page_set.h"

#include "qx/platform/memory.h"

#include <algorithm>

namespace qx {

namespace {

std::vector<platform::MemoryRange> toPlatform(const PageSet& set)
{
    std::vector<platform::MemoryRange> ranges;
    ranges.reserve(set.ranges().size());
    for (const PageRange& range : set.ranges())
        ranges.push_back({range.start, range.length});
    return ranges;
}

} // namespace

PageSet::PageSet(std::vector<PageRange> ranges)
{
    // Empty ranges go first, as they would otherwise end up as entries of their own.
    std::erase_if(ranges, [](const PageRange& r) { return r.length == 0; });
    std::sort(ranges.begin(), ranges.end(), [](const PageRange& a, const PageRange& b) { return a.start < b.start; });
    for (const PageRange& range : ranges) {
        // Ranges that touch are merged too: 0 to 4096 and 4096 to 8192 become one. The maximum
        // below covers a range that lies wholly inside the one before it.
        if (ranges_.empty() || ranges_.back().end() < range.start)
            ranges_.push_back(range);
        else
            ranges_.back().length = std::max(ranges_.back().end(), range.end()) - ranges_.back().start;
    }
    for (const PageRange& range : ranges_)
        bytes_ += range.length;
}

PageSet PageSet::unite(const PageSet& a, const PageSet& b)
{
    std::vector<PageRange> all = a.ranges_;
    all.insert(all.end(), b.ranges_.begin(), b.ranges_.end());
    return PageSet(std::move(all));
}

PageSet PageSet::subtract(const PageSet& a, const PageSet& b)
{
    std::vector<PageRange> result;
    std::size_t j = 0;
    for (const PageRange& range : a.ranges_) {
        std::uint64_t start = range.start;
        const std::uint64_t end = range.end();
        // Ranges of b that end before this start cannot matter to later ranges of a either, so j
        // never goes back.
        while (j < b.ranges_.size() && b.ranges_[j].end() <= start)
            ++j;
        // A separate index, because one range of b may reach into the next range of a. Taking 20
        // to 30 out of 0 to 100 leaves 0 to 20 and 30 to 100.
        for (std::size_t k = j; k < b.ranges_.size() && b.ranges_[k].start < end; ++k) {
            if (b.ranges_[k].start > start)
                result.push_back({start, b.ranges_[k].start - start});
            start = std::max(start, b.ranges_[k].end());
        }
        if (start < end)
            result.push_back({start, end - start});
    }
    return PageSet(std::move(result));
}

PageSet PageSet::intersect(const PageSet& a, const PageSet& b)
{
    std::vector<PageRange> result;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.ranges_.size() && j < b.ranges_.size()) {
        const PageRange& x = a.ranges_[i];
        const PageRange& y = b.ranges_[j];
        const std::uint64_t start = std::max(x.start, y.start);
        const std::uint64_t end = std::min(x.end(), y.end());
        if (start < end)
            result.push_back({start, end - start});
        // The range that ends first can meet nothing further, so its side moves on; the other may
        // still overlap the next one.
        if (x.end() < y.end())
            ++i;
        else
            ++j;
    }
    return PageSet(std::move(result));
}

PageSet PageSet::limit(const PageSet& set, std::uint64_t maxBytes)
{
    if (set.bytes_ <= maxBytes)
        return set;
    std::vector<PageRange> bySize = set.ranges_;
    // Stable, so ranges of equal length are chosen in address order.
    std::stable_sort(
        bySize.begin(), bySize.end(), [](const PageRange& a, const PageRange& b) { return a.length < b.length; });
    std::vector<PageRange> kept;
    std::uint64_t total = 0;
    for (const PageRange& range : bySize) {
        // The rest are at least as long, so none of them would fit. With lengths 3, 1 and 2 and a
        // maximum of 4, the ranges of 1 and 2 are kept. Ranges are never cut to fill the
        // remainder.
        if (total + range.length > maxBytes)
            break;
        total += range.length;
        kept.push_back(range);
    }
    return PageSet(std::move(kept));
}

PageSet PageSet::committed(const PageSet& set)
{
    std::vector<PageRange> result;
    for (const platform::MemoryRange& part : platform::committedRanges(toPlatform(set)))
        result.push_back({part.start, part.length});
    return PageSet(std::move(result));
}

PageSet PageSet::pagesWithin(const std::vector<Span>& spans)
{
    std::vector<PageRange> result;
    for (const Span& span : spans) {
        const auto begin = reinterpret_cast<std::uintptr_t>(span.pointer);
        // Rounds the start up and the end down. Address 5000 with size 8000 gives 8192 to 12288,
        // one page; with size 3000 the end falls below the start and the span adds nothing.
        const std::uint64_t start = (begin + pageSize - 1) & ~(pageSize - 1);
        const std::uint64_t end = (begin + span.size) & ~(pageSize - 1);
        if (start < end)
            result.push_back({start, end - start});
    }
    return PageSet(std::move(result));
}

PageSet workingSetPages()
{
    std::vector<PageRange> ranges;
    for (const platform::MemoryRange& range : platform::residentRanges())
        ranges.push_back({range.start, range.length});
    return PageSet(std::move(ranges));
}

// The result counts the committed bytes asked for, not the bytes the system really read.
std::uint64_t prefetchPages(const PageSet& set)
{
    const PageSet committed = PageSet::committed(set);
    if (committed.empty())
        return 0;
    platform::prefetch(toPlatform(committed));
    return committed.bytes();
}

} // namespace qx
