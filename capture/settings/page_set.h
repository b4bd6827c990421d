#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace qx {

struct PageRange {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint64_t end() const { return start + length; }
    bool operator==(const PageRange&) const = default;
};

// Page ranges of this process: sorted, none empty, none overlapping or touching.
class PageSet {
public:
    static constexpr std::uint64_t pageSize = 4096;

    PageSet() = default;
    // Normalises any list of ranges.
    explicit PageSet(std::vector<PageRange> ranges);

    const std::vector<PageRange>& ranges() const { return ranges_; }
    std::uint64_t bytes() const { return bytes_; }
    bool empty() const { return ranges_.empty(); }

    static PageSet unite(const PageSet& a, const PageSet& b);
    static PageSet subtract(const PageSet& a, const PageSet& b);
    static PageSet intersect(const PageSet& a, const PageSet& b);
    // At most maxBytes, the shortest ranges first.
    static PageSet limit(const PageSet& set, std::uint64_t maxBytes);
    // The parts that are mapped and accessible.
    static PageSet committed(const PageSet& set);

    struct Span {
        const void* pointer;
        std::size_t size;
    };
    // The whole pages inside each span.
    static PageSet pagesWithin(const std::vector<Span>& spans);

private:
    std::vector<PageRange> ranges_;
    std::uint64_t bytes_ = 0;
};

// The resident pages of this process.
PageSet workingSetPages();
// Reads the committed part of the set in ahead of use; its bytes.
std::uint64_t prefetchPages(const PageSet& set);

} // namespace qx
