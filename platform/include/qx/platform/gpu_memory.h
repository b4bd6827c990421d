#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The graphics memory this process holds, as the kernel's DRM drivers count
// it per open device file (/proc/self/fdinfo, the drm-* keys).
namespace qx::platform {

struct GpuMemory {
    std::uint64_t dedicatedBytes = 0; // the card's own memory: regions named vram* or local*
    std::uint64_t sharedBytes = 0; // system memory the device uses: every other region
};

// One DRM client's figures from the text of its fdinfo file: each region's
// drm-total-<region> where the driver gives those, else drm-memory-<region>
// (values in bytes, KiB or MiB). None when the text is not a DRM file's
// (no drm-driver key) or its driver keeps no memory figures.
struct DrmClientMemory {
    std::string_view driver;
    std::uint64_t clientId = 0;
    GpuMemory memory;
};
std::optional<DrmClientMemory> parseDrmFdinfo(std::string_view text);

// The sum over the distinct DRM clients of this process's open descriptors
// (one client opened twice, or a descriptor duplicated, counts once). None
// when no DRM device is open or no open one's driver counts memory.
std::optional<GpuMemory> processGpuMemory();

} // namespace qx::platform
