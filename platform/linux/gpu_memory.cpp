/*
 * Sums the graphics memory of this process from the DRM lines the kernel puts in
 * /proc/self/fdinfo. processGpuMemory lists the descriptors, reads each text with a size and time
 * limit, has parseDrmFdinfo turn it into one client's figures and adds each client once.
 * Descriptors that cannot be read or are not DRM ones drop out without an error. No state is kept
 * between calls.
 */
#include "qx/platform/gpu_memory.h"

#include "qx/platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <set>
#include <string>
#include <utility>

namespace qx::platform {

namespace {

constexpr std::uint64_t fdinfoLimit = 64 * 1024;

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// "123", "123 KiB" or "123 MiB" in bytes; none for anything else.
std::optional<std::uint64_t> amount(std::string_view value)
{
    // "16 MiB" gives 16 shifted left by 20, or 16777216. The negative shift of an unknown unit is
    // ruled out before it is used, and a number whose top bits the shift would lose is refused.
    std::uint64_t number = 0;
    const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (failure != std::errc() || end == value.data())
        return std::nullopt;
    const std::string_view unit = trimmed(value.substr(std::size_t(end - value.data())));
    const int shift = unit.empty() ? 0 : unit == "KiB" ? 10 : unit == "MiB" ? 20 : -1;
    if (shift < 0 || number > (~std::uint64_t(0) >> shift))
        return std::nullopt;
    return number << shift;
}

// Matches by prefix because drivers may number their regions, as in "vram0"; other regions count
// as shared.
bool dedicatedRegion(std::string_view region)
{
    return region.starts_with("vram") || region.starts_with("local");
}

std::string fdinfoText(const std::string& path)
{
    // procfs files report no size: read up to the limit.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    if (!file.isValid())
        return {};
    struct stat facts { };
    if (::fstat(file.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return {};
    std::string text(fdinfoLimit, '\0');
    std::uint64_t size = 0;
    // A failed or late read gives an empty text, which parseDrmFdinfo rejects, so half a file is
    // not counted.
    if (readUpTo(file.get(), text.data(), fdinfoLimit, &size, std::chrono::milliseconds(500)) != error::success)
        return {};
    text.resize(size);
    return text;
}

} // namespace

// Takes the lines in any order and passes over those it does not know. A result needs a named
// driver and at least one readable amount; an amount of zero is enough.
std::optional<DrmClientMemory> parseDrmFdinfo(std::string_view text)
{
    DrmClientMemory client;
    bool drm = false;
    bool anyTotal = false;
    GpuMemory totals;
    GpuMemory memories;
    bool anyMemory = false;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (key == "drm-driver") {
            drm = !value.empty();
            client.driver = value;
        } else if (key == "drm-client-id") {
            std::from_chars(value.data(), value.data() + value.size(), client.clientId);
        } else if (key.starts_with("drm-total-") || key.starts_with("drm-memory-")) {
            const bool total = key.starts_with("drm-total-");
            const std::string_view region = key.substr(total ? 10 : 11);
            const std::optional<std::uint64_t> bytes = amount(value);
            if (region.empty() || !bytes)
                continue;
            // The two kinds are summed apart because they describe the same buffers, and totals
            // win if there are any: "drm-total-vram0: 64 MiB" beside "drm-memory-vram0: 32 MiB"
            // gives 64 MiB, not 96.
            GpuMemory& into = total ? totals : memories;
            (dedicatedRegion(region) ? into.dedicatedBytes : into.sharedBytes) += *bytes;
            (total ? anyTotal : anyMemory) = true;
        }
    }
    if (!drm || !(anyTotal || anyMemory))
        return std::nullopt;
    client.memory = anyTotal ? totals : memories;
    return client;
}

std::optional<GpuMemory> processGpuMemory()
{
    DIR* folder = ::opendir("/proc/self/fdinfo");
    if (!folder)
        return std::nullopt;
    // Names are gathered before any is opened, so the reads below do not disturb the listing. A
    // descriptor closed since then gives an empty text.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    // Several descriptors can share one DRM client and would each report its full memory. The
    // driver is part of the key because two drivers may use the same id.
    std::set<std::pair<std::string, std::uint64_t>> seen;
    std::optional<GpuMemory> sum;
    for (const std::string& name : names) {
        const std::string text = fdinfoText("/proc/self/fdinfo/" + name);
        const std::optional<DrmClientMemory> client = parseDrmFdinfo(text);
        if (!client || !seen.emplace(std::string(client->driver), client->clientId).second)
            continue;
        // Stays empty until a client is found, so no DRM client differs from one that uses zero
        // bytes.
        if (!sum)
            sum.emplace();
        sum->dedicatedBytes += client->memory.dedicatedBytes;
        sum->sharedBytes += client->memory.sharedBytes;
    }
    return sum;
}

} // namespace qx::platform
