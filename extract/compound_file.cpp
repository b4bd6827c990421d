/*
 * Reads named streams out of an OLE compound file. The constructor runs parse, which goes from the
 * header to the list of FAT sectors, then the FAT, the directory and the root's members; each step
 * needs the one before. readStream finds a name among those members and follows its chain of
 * sectors, through the FAT for large streams or through the mini stream, loaded on first use, for
 * small ones. Sector numbers come from the file, so they are checked against the file's size or a
 * table's length before use.
 */
#include "extract/compound_file.h"

#include "extract/bytes.h"

#include <algorithm>
#include <cstring>

namespace qx::extract {

namespace {

// The one value that ends a chain properly. Other special markers are far above a table's length,
// so chain fails on them.
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t noStream = 0xFFFFFFFF;
constexpr std::size_t maxDirectoryEntries = 0x100000;
// Limits one read to 2 MiB with 512-byte sectors and 16 MiB with 4096-byte ones.
constexpr std::size_t maxRunSectors = 4096;
constexpr std::uint32_t miniSectorSize = 64;
// The mini stream holds only small streams; more than this is not read.
constexpr std::uint64_t maxMiniStream = 0x20000000;
constexpr unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

char16_t lowerAscii(char16_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c - 'A' + 'a') : c;
}

// The caller makes sure that bytes holds at least 4 * count bytes.
void appendEntries(const std::string& bytes, std::size_t count, std::vector<std::uint32_t>& out)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(le32(p + 4 * i));
}

} // namespace

bool hasOleSignature(std::string_view head)
{
    return head.size() >= 8 && std::memcmp(head.data(), signature, 8) == 0;
}

CompoundFile::CompoundFile(Source& source)
    : source_(source)
{
    ok_ = parse();
}

bool CompoundFile::parse()
{
    unsigned char header[512];
    if (source_.read(0, header, 512) != 512 || std::memcmp(header, signature, 8) != 0)
        return false;
    const std::uint16_t major = le16(header + 26);
    sectorShift_ = le16(header + 30);
    const std::uint16_t miniShift = le16(header + 32);
    // Only 512 and 4096 byte sectors pass, so the shifts and divisions below have sound values. A
    // mini shift of 6 matches miniSectorSize.
    if ((major != 3 && major != 4) || (sectorShift_ != 9 && sectorShift_ != 12) || miniShift != 6)
        return false;
    const std::uint64_t sectorSize = std::uint64_t(1) << sectorShift_;
    // A ceiling for sector numbers and counts: a file of 1 MiB with 512-byte sectors gives 2049.
    // It stops a damaged count from causing huge tables.
    const std::uint64_t bound = source_.size() / sectorSize + 1;
    const std::uint32_t fatSectors = le32(header + 44);
    const std::uint32_t firstDirectory = le32(header + 48);
    miniCutoff_ = le32(header + 56);
    firstMiniFat_ = le32(header + 60);
    std::uint32_t difatSector = le32(header + 68);
    const std::uint32_t difatSectors = le32(header + 72);
    if (fatSectors > bound)
        return false;

    std::vector<std::uint32_t> difat;
    // The header has room for the first 109 FAT sector numbers; further ones are in the linked
    // sectors read below.
    for (int i = 0; i < 109 && difat.size() < fatSectors; ++i)
        difat.push_back(le32(header + 76 + 4 * i));
    std::string sector;
    const std::size_t perSector = static_cast<std::size_t>(sectorSize / 4);
    // Counting up to difatSectors also ends a list whose links run in a circle.
    for (std::uint32_t n = 0; n < difatSectors && difat.size() < fatSectors; ++n) {
        if (difatSector >= bound)
            return false;
        sector.resize(sectorSize);
        // The header takes up the first sector's place, so sector 0 starts one sector size into
        // the file.
        if (source_.read((std::uint64_t(difatSector) + 1) * sectorSize, sector.data(), sectorSize) != sectorSize)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(sector.data());
        // The last entry of such a sector is the link to the next one: of 128 entries in 512
        // bytes, 127 are FAT sector numbers.
        for (std::size_t i = 0; i + 1 < perSector && difat.size() < fatSectors; ++i)
            difat.push_back(le32(p + 4 * i));
        difatSector = le32(p + 4 * (perSector - 1));
    }

    fat_.reserve(std::min<std::uint64_t>(std::uint64_t(difat.size()) * perSector, bound));
    for (std::uint32_t s : difat) {
        if (s >= bound)
            return false;
        sector.resize(sectorSize);
        if (source_.read((std::uint64_t(s) + 1) * sectorSize, sector.data(), sectorSize) != sectorSize)
            return false;
        appendEntries(sector, perSector, fat_);
    }
    // Entries past the bound describe sectors the file has no room for. With them gone, the
    // table's length alone lets chain reject such numbers.
    if (fat_.size() > bound)
        fat_.resize(bound);

    std::vector<std::uint32_t> sectors;
    if (!chain(firstDirectory, fat_, sectors))
        return false;
    std::string bytes;
    if (!readChain(sectors, sectors.size() * sectorSize, bytes))
        return false;
    const std::size_t entries = std::min(bytes.size() / 128, maxDirectoryEntries);
    directory_.resize(entries);
    for (std::size_t i = 0; i < entries; ++i) {
        const auto* e = reinterpret_cast<const unsigned char*>(bytes.data()) + i * 128;
        DirectoryEntry& d = directory_[i];
        // The stored length is in bytes and counts the closing null, and the field holds 64 at
        // most. "Root Entry" is stored as 22, giving 11 units, and the loop stops at the null
        // after 10.
        std::size_t length = std::min<std::uint16_t>(le16(e + 64), 64) / 2;
        for (std::size_t k = 0; k < length; ++k) {
            char16_t unit = le16(e + 2 * k);
            if (unit == 0)
                break;
            d.name.push_back(unit);
        }
        d.type = e[66];
        d.left = le32(e + 68);
        d.right = le32(e + 72);
        d.child = le32(e + 76);
        d.start = le32(e + 116);
        // Version 3 uses only the low half of the size field, and the upper half may hold
        // leftovers.
        d.size = major == 3 ? le32(e + 120) : le64(e + 120);
    }
    // Entry 0 must be the root storage, as loadMiniStream takes the mini stream's start and size
    // from it.
    if (directory_.empty() || directory_[0].type != 5)
        return false;

    // The members of a storage form a binary tree of left and right links. child is not followed
    // further, so streams inside nested storages are not found, and visited stops links that form
    // a loop.
    std::vector<bool> visited(directory_.size(), false);
    std::vector<std::uint32_t> stack{directory_[0].child};
    while (!stack.empty()) {
        std::uint32_t index = stack.back();
        stack.pop_back();
        if (index == noStream || index >= directory_.size() || visited[index])
            continue;
        visited[index] = true;
        rootMembers_.push_back(index);
        stack.push_back(directory_[index].left);
        stack.push_back(directory_[index].right);
    }
    return true;
}

bool CompoundFile::chain(
    std::uint32_t start, const std::vector<std::uint32_t>& table, std::vector<std::uint32_t>& sectors) const
{
    sectors.clear();
    for (std::uint32_t s = start; s != endOfChain; s = table[s]) {
        // A chain cannot have more sectors than its table has entries, so a longer one must be a
        // loop. A start of endOfChain is valid and gives no sectors.
        if (s >= table.size() || sectors.size() >= table.size())
            return false;
        sectors.push_back(s);
    }
    return true;
}

bool CompoundFile::readChain(const std::vector<std::uint32_t>& sectors, std::uint64_t count, std::string& out) const
{
    const std::uint64_t sectorSize = std::uint64_t(1) << sectorShift_;
    // A chain shorter than count gives a shorter result and still succeeds; only a failed read
    // returns false.
    const std::uint64_t total = std::min<std::uint64_t>(count, sectors.size() * sectorSize);
    out.assign(static_cast<std::size_t>(total), '\0');
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < sectors.size() && done < total;) {
        std::size_t run = 1;
        // Neighbouring sectors are fetched together: 5, 6, 7, 20 takes two reads.
        while (i + run < sectors.size() && run < maxRunSectors && sectors[i + run] == sectors[i + run - 1] + 1)
            ++run;
        const std::uint64_t want = std::min<std::uint64_t>(total - done, run * sectorSize);
        if (source_.read((std::uint64_t(sectors[i]) + 1) * sectorSize, out.data() + done, want) != want)
            return false;
        done += want;
        i += run;
    }
    return true;
}

std::optional<std::uint32_t> CompoundFile::find(std::u16string_view name) const
{
    for (std::uint32_t index : rootMembers_) {
        const DirectoryEntry& d = directory_[index];
        // Type 2 is a stream, so a storage of the same name is passed over. Names compare without
        // regard to ASCII case.
        if (d.type != 2 || d.name.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; same && i < name.size(); ++i)
            same = lowerAscii(d.name[i]) == lowerAscii(name[i]);
        if (same)
            return index;
    }
    return std::nullopt;
}

void CompoundFile::loadMiniStream()
{
    // Set before the work, so a failed load is not tried again. The tables then stay empty and
    // chain refuses the sector numbers.
    miniLoaded_ = true;
    std::vector<std::uint32_t> sectors;
    std::string bytes;
    if (chain(firstMiniFat_, fat_, sectors) && readChain(sectors, sectors.size() << sectorShift_, bytes))
        appendEntries(bytes, bytes.size() / 4, miniFat_);
    const DirectoryEntry& root = directory_[0];
    if (!chain(root.start, fat_, sectors) || !readChain(sectors, std::min(root.size, maxMiniStream), miniStream_))
        miniStream_.clear();
    // One entry is kept for each whole mini sector present, so 640 bytes of mini stream leave at
    // most 10.
    miniFat_.resize(std::min<std::size_t>(miniFat_.size(), miniStream_.size() / miniSectorSize));
}

bool CompoundFile::readStream(std::u16string_view name, std::string& out, std::uint64_t limit)
{
    out.clear();
    if (!ok_)
        return false;
    auto index = find(name);
    if (!index)
        return false;
    const DirectoryEntry& entry = directory_[*index];
    const std::uint64_t n = std::min(limit, entry.size);
    std::vector<std::uint32_t> sectors;
    // The entry's full size decides where the data is, not the limit: with a cutoff of 4096, a
    // stream of 10000 bytes is in ordinary sectors even when only 100 are wanted.
    if (entry.size >= miniCutoff_)
        return chain(entry.start, fat_, sectors) && readChain(sectors, n, out);
    if (!miniLoaded_)
        loadMiniStream();
    if (!chain(entry.start, miniFat_, sectors))
        return false;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(n, sectors.size() * miniSectorSize)));
    for (std::uint32_t s : sectors) {
        if (out.size() >= n)
            break;
        const std::uint64_t offset = std::uint64_t(s) * miniSectorSize;
        if (offset >= miniStream_.size())
            return false;
        // The smallest of a full mini sector, what is still wanted and what the mini stream has
        // left: 150 bytes are taken as 64, 64 and 22.
        const std::uint64_t take
            = std::min<std::uint64_t>({miniSectorSize, n - out.size(), miniStream_.size() - offset});
        out.append(miniStream_, static_cast<std::size_t>(offset), static_cast<std::size_t>(take));
    }
    return true;
}

} // namespace qx::extract
