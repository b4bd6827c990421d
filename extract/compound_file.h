#pragma once

#include "extract/source.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::extract {

// True when `head` starts with the compound-file signature.
bool hasOleSignature(std::string_view head);

// The streams at the root of a compound file (OLE structured storage), read
// in place. Every sector index, count and size is checked before use.
class CompoundFile {
public:
    explicit CompoundFile(Source& source);

    bool ok() const { return ok_; }
    bool exists(std::u16string_view name) const { return find(name).has_value(); }
    // The root member stream with this name (ASCII case ignored).
    std::optional<std::uint32_t> find(std::u16string_view name) const;
    // The first min(limit, size) bytes of the stream; false when it cannot be read.
    bool readStream(std::u16string_view name, std::string& out, std::uint64_t limit);

    struct DirectoryEntry {
        std::u16string name;
        std::uint8_t type = 0;
        std::uint32_t left = 0xFFFFFFFF;
        std::uint32_t right = 0xFFFFFFFF;
        std::uint32_t child = 0xFFFFFFFF;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

private:
    bool parse();
    bool chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::vector<std::uint32_t>& sectors) const;
    bool readChain(const std::vector<std::uint32_t>& sectors, std::uint64_t count, std::string& out) const;
    void loadMiniStream();

    Source& source_;
    bool ok_ = false;
    std::uint32_t sectorShift_ = 9;
    std::uint32_t miniCutoff_ = 4096;
    std::uint32_t firstMiniFat_ = 0xFFFFFFFE;
    std::vector<std::uint32_t> fat_;
    std::vector<DirectoryEntry> directory_;
    std::vector<std::uint32_t> rootMembers_;
    bool miniLoaded_ = false;
    std::vector<std::uint32_t> miniFat_;
    std::string miniStream_;
};

} // namespace qx::extract
