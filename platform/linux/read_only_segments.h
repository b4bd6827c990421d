#pragma once

#include "qx/platform/memory.h"

#include <link.h>

#include <vector>

namespace qx::platform {

// The whole pages of a loaded object's read-only segments, less those that a
// writable segment or the part made read-only after relocation shares: those
// pages hold data the loader wrote.
inline std::vector<MemoryRange> readOnlySegmentPages(const dl_phdr_info& info)
{
    std::vector<MemoryRange> ranges;
    const auto pagesOf = [&](const ElfW(Phdr) & segment) {
        const std::uint64_t from = info.dlpi_addr + segment.p_vaddr;
        return std::pair{from / pageSize * pageSize, (from + segment.p_memsz + pageSize - 1) / pageSize * pageSize};
    };
    const auto written = [](const ElfW(Phdr) & segment) {
        return segment.p_type == PT_GNU_RELRO || (segment.p_type == PT_LOAD && (segment.p_flags & PF_W));
    };
    for (ElfW(Half) i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info.dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W))
            continue;
        auto [start, end] = pagesOf(segment);
        for (ElfW(Half) j = 0; j < info.dlpi_phnum; ++j) {
            if (!written(info.dlpi_phdr[j]))
                continue;
            const auto [otherStart, otherEnd] = pagesOf(info.dlpi_phdr[j]);
            if (otherStart < end && otherEnd >= end)
                end = std::max(start, otherStart);
            if (otherEnd > start && otherStart <= start)
                start = std::min(end, otherEnd);
        }
        if (start < end)
            ranges.push_back({start, end - start});
    }
    return ranges;
}

} // namespace qx::platform
