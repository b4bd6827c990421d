/*
 * Builds small legacy Office files in memory for the tests. makeDoc and makeXls lay out a format's
 * own streams and hand them to makeCompoundFile, which cuts them into sectors, links the sectors
 * through allocation tables and puts a header in front. Numbers pass through le16s and le32s, so
 * their byte order doesn't depend on the host. Offsets stored inside records come from the size of
 * what has been appended before them, so the order of the appends is part of the format.
 */
#include "tests/extract/compound_builder.h"

#include <algorithm>
#include <cstring>

namespace qx::extract::test {

std::string le16s(std::uint16_t v)
{
    // Braces choose the initializer-list constructor, which keeps both bytes even when they are
    // zero; 0x1234 gives 34 12.
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

// Pads on the left with zeros: bigEndian(0x1234, 4) gives 00 00 12 34. `bytes` must not exceed 8,
// since a shift by 64 or more is undefined.
std::string bigEndian(std::uint64_t v, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

std::string le32s(std::uint32_t v)
{
    return le16s(static_cast<std::uint16_t>(v)) + le16s(static_cast<std::uint16_t>(v >> 16));
}

namespace {

// Ends a sector chain, and also stands as the start of a stream that has no bytes.
constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t freeSector = 0xFFFFFFFF;
// Marks the FAT entries of the sectors that hold the FAT itself.
constexpr std::uint32_t fatSector = 0xFFFFFFFD;

// Overwrites in place without a bounds check, so `s` must already reach at + 4.
void put32(std::string& s, std::size_t at, std::uint32_t v)
{
    std::string b = le32s(v);
    std::memcpy(s.data() + at, b.data(), 4);
}

// One 128-byte entry, four to a sector. Siblings are linked through `right` alone; the left link
// at 68 is fixed to none.
std::string directoryEntry(const std::u16string& name, std::uint8_t type, std::uint32_t right, std::uint32_t child,
    std::uint32_t start, std::uint32_t size)
{
    std::string e(128, '\0');
    // Stops at 31 units so that the last two bytes of the 64-byte name field stay zero as the
    // terminator.
    for (std::size_t i = 0; i < name.size() && i < 31; ++i) {
        e[2 * i] = static_cast<char>(name[i] & 0xFF);
        e[2 * i + 1] = static_cast<char>(name[i] >> 8);
    }
    // Counted in bytes with the terminator: "Root Entry" has 10 units and gives 22.
    std::string length = le16s(static_cast<std::uint16_t>((name.size() + 1) * 2));
    e[64] = length[0];
    e[65] = length[1];
    e[66] = static_cast<char>(type);
    put32(e, 68, 0xFFFFFFFF);
    put32(e, 72, right);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

} // namespace

std::string makeCompoundFile(const std::vector<Stream>& streams)
{
    // Sector contents in file order; the FAT is laid out afterwards.
    std::vector<std::string> sectors;
    // fat[i] is the successor of sectors[i], so the two must grow together until the FAT is
    // padded.
    std::vector<std::uint32_t> fat;
    // Appends the bytes as consecutive zero-padded sectors and returns the number of the first. As
    // the first chain, 1100 bytes become sectors 0, 1 and 2 with FAT entries 1, 2 and endOfChain.
    auto addChain = [&](const std::string& bytes) -> std::uint32_t {
        if (bytes.empty())
            return endOfChain;
        std::uint32_t first = static_cast<std::uint32_t>(sectors.size());
        for (std::size_t at = 0; at < bytes.size(); at += 512) {
            std::string s = bytes.substr(at, 512);
            s.resize(512, '\0');
            sectors.push_back(s);
            // The sector is already pushed, so sectors.size() is the number of the one that
            // follows.
            fat.push_back(at + 512 < bytes.size() ? static_cast<std::uint32_t>(sectors.size()) : endOfChain);
        }
        return first;
    };

    std::string miniStream;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::uint32_t> starts(streams.size());
    for (std::size_t i = 0; i < streams.size(); ++i) {
        const std::string& b = streams[i].bytes;
        // Must agree with the cutoff written at header offset 56, from which a reader decides
        // where to look for a stream.
        if (b.size() >= 4096) {
            starts[i] = addChain(b);
        } else if (b.empty()) {
            starts[i] = endOfChain;
        } else {
            // Exact division, because each stream is padded to whole 64-byte units. The result is
            // a mini sector number, not a FAT sector.
            starts[i] = static_cast<std::uint32_t>(miniStream.size() / 64);
            for (std::size_t at = 0; at < b.size(); at += 64) {
                std::string s = b.substr(at, 64);
                s.resize(64, '\0');
                miniStream += s;
                miniFat.push_back(at + 64 < b.size() ? static_cast<std::uint32_t>(miniStream.size() / 64) : endOfChain);
            }
        }
    }
    // The mini stream is stored as an ordinary chain, which the root entry points to.
    const std::uint32_t miniStart = addChain(miniStream);
    std::string miniFatBytes;
    for (std::uint32_t v : miniFat)
        miniFatBytes += le32s(v);
    const std::uint32_t miniFatStart = addChain(miniFatBytes);

    // The root is entry 0 and stream i is entry i + 1. With three streams the root's child is 1,
    // and the right links run 1 to 2 to 3 to none.
    std::string directory = directoryEntry(u"Root Entry", 5, 0xFFFFFFFF, streams.empty() ? 0xFFFFFFFF : 1, miniStart,
        static_cast<std::uint32_t>(miniStream.size()));
    for (std::size_t i = 0; i < streams.size(); ++i)
        directory += directoryEntry(streams[i].name, 2,
            i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : 0xFFFFFFFF, 0xFFFFFFFF, starts[i],
            static_cast<std::uint32_t>(streams[i].bytes.size()));
    const std::uint32_t directoryStart = addChain(directory);

    // The FAT must also cover its own sectors, 128 entries each. 127 sectors need one FAT sector
    // (127 + 1 fits in 128), while 128 need two.
    std::uint32_t fatCount = 1;
    while ((sectors.size() + fatCount) > fatCount * 128)
        ++fatCount;
    std::vector<std::uint32_t> fatSectors;
    // FAT sectors go last, so the start numbers already handed out stay valid.
    for (std::uint32_t i = 0; i < fatCount; ++i) {
        fatSectors.push_back(static_cast<std::uint32_t>(sectors.size()));
        sectors.emplace_back(512, '\0');
        fat.push_back(fatSector);
    }
    fat.resize(fatCount * 128, freeSector);
    for (std::uint32_t i = 0; i < fatCount; ++i)
        for (std::uint32_t k = 0; k < 128; ++k)
            put32(sectors[fatSectors[i]], 4 * k, fat[i * 128 + k]);

    // The header is not counted as a sector: sector n begins at byte (n + 1) * 512.
    std::string header(512, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, 8);
    header[24] = 0x3E;
    header[26] = 3;
    header[28] = static_cast<char>(0xFE);
    header[29] = static_cast<char>(0xFF);
    // Sector sizes as powers of two: 9 for the 512-byte sectors and, at 32, 6 for the 64-byte mini
    // sectors.
    header[30] = 9;
    header[32] = 6;
    put32(header, 44, fatCount);
    put32(header, 48, directoryStart);
    put32(header, 56, 4096);
    put32(header, 60, miniFatStart);
    // Rounds up to whole sectors: no entries give 0, 128 give 1 and 129 give 2.
    put32(header, 64, static_cast<std::uint32_t>(miniFat.size() * 4 + 511) / 512);
    put32(header, 68, endOfChain);
    // The header has room for 109 FAT sector numbers and no further list follows, so the file must
    // fit in 109 * 128 sectors.
    for (int i = 0; i < 109; ++i)
        put32(header, 76 + 4 * i, i < static_cast<int>(fatCount) ? fatSectors[i] : freeSector);
    std::string out = header;
    for (const std::string& s : sectors)
        out += s;
    return out;
}

std::string makeDoc(const std::vector<std::pair<std::u16string, bool>>& pieces, bool encrypted, bool oneTable)
{
    // Reserves the header area first, so the text offsets taken in the loop are final stream
    // positions.
    std::string word(1024, '\0');
    std::string text;
    // Running character positions, one more than there are pieces; the last is the total length.
    std::vector<std::uint32_t> cps{0};
    std::vector<std::uint32_t> fcs;
    for (const auto& [piece, eightBit] : pieces) {
        const std::uint32_t offset = static_cast<std::uint32_t>(word.size() + text.size());
        for (char16_t c : piece)
            text += eightBit ? std::string(1, static_cast<char>(c)) : le16s(c);
        // An 8-bit piece stores its offset doubled with bit 30 set: text at 1024 becomes
        // 0x40000800. A 16-bit piece stores the plain offset.
        fcs.push_back(eightBit ? (offset << 1) | 0x40000000 : offset);
        cps.push_back(cps.back() + static_cast<std::uint32_t>(piece.size()));
    }
    word += text;
    const bool wide = std::none_of(pieces.begin(), pieces.end(), [](const auto& piece) { return piece.second; });
    std::string fib = le16s(0xA5EC) + le16s(0x00C1) + std::string(6, '\0')
        + le16s((encrypted ? 0x0100 : 0) | (oneTable ? 0x0200 : 0) | (wide ? 0x1000 : 0));
    fib.resize(0x18, '\0');
    // fcMin and fcMac: where the text lies, as other readers of the format want it.
    fib += le32s(1024) + le32s(static_cast<std::uint32_t>(1024 + text.size()));
    fib.resize(32, '\0');
    // Each count precedes its array: 14 words, 22 longs, then 93 offset and size pairs starting at
    // 154. Padding to 418 skips 33 pairs of 8 bytes, so the next pair written is the piece
    // table's.
    fib += le16s(14) + std::string(28, '\0') + le16s(22) + std::string(88, '\0') + le16s(93);
    fib.replace(0x4C, 4, le32s(cps.back())); // ccpText
    fib.resize(418, '\0');
    // All positions come first, then an 8-byte descriptor for each piece; two pieces take 12 + 16
    // = 28 bytes.
    std::string plc;
    for (std::uint32_t cp : cps)
        plc += le32s(cp);
    for (std::uint32_t fc : fcs)
        plc += le16s(0) + le32s(fc) + le16s(0);
    // A two-byte block of the other kind comes first, so a reader has to step over it to find the
    // piece table.
    std::string clx
        = std::string("\x01", 1) + le16s(2) + "ab" + "\x02" + le32s(static_cast<std::uint32_t>(plc.size())) + plc;
    // 16 is the length of the filler that opens the table stream below; change both together.
    fib += le32s(16) + le32s(static_cast<std::uint32_t>(clx.size()));
    std::memcpy(word.data(), fib.data(), fib.size());
    std::string table = std::string(16, 'T') + clx;
    return makeCompoundFile({{u"WordDocument", word}, {oneTable ? u"1Table" : u"0Table", table}});
}

// The size field has 16 bits and long data is not split, so a record's data must stay below 64
// KiB.
std::string biff(const std::vector<BiffRecord>& records)
{
    std::string out;
    for (const BiffRecord& r : records)
        out += le16s(r.type) + le16s(static_cast<std::uint16_t>(r.data.size())) + r.data;
    return out;
}

std::string makeXls(const std::vector<std::pair<std::string, std::vector<BiffRecord>>>& sheets,
    const std::vector<std::string>& sharedStrings, const std::vector<BiffRecord>& globals)
{
    auto bof = [](std::uint16_t type) {
        return BiffRecord{0x0809, le16s(0x0600) + le16s(type) + std::string(12, '\0')};
    };
    std::vector<BiffRecord> head{bof(0x0005)};
    head.insert(head.end(), globals.begin(), globals.end());
    std::size_t boundSheetAt = head.size();
    // The position is written as zero and filled in once the size of the whole head is known.
    for (const auto& sheet : sheets)
        head.push_back({0x0085,
            le32s(0) + le16s(0) + std::string(1, static_cast<char>(sheet.first.size())) + std::string(1, '\0')
                + sheet.first});
    if (!sharedStrings.empty()) {
        std::string sst = le32s(static_cast<std::uint32_t>(sharedStrings.size()))
            + le32s(static_cast<std::uint32_t>(sharedStrings.size()));
        for (const std::string& s : sharedStrings)
            sst += le16s(static_cast<std::uint16_t>(s.size())) + std::string(1, '\0') + s;
        head.push_back({0x00FC, sst});
    }
    head.push_back({0x000A, ""});
    // Taken after the last head record is added. Filling in positions later replaces four bytes
    // with four, so this size holds.
    std::uint32_t position = static_cast<std::uint32_t>(biff(head).size());
    std::string body;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Without records a sheet is 24 bytes (20 to open, 4 to close), so after a 200-byte head
        // the first two start at 200 and 224.
        head[boundSheetAt + i].data.replace(0, 4, le32s(position));
        std::vector<BiffRecord> sheet{bof(0x0010)};
        sheet.insert(sheet.end(), sheets[i].second.begin(), sheets[i].second.end());
        sheet.push_back({0x000A, ""});
        std::string bytes = biff(sheet);
        position += static_cast<std::uint32_t>(bytes.size());
        body += bytes;
    }
    return makeCompoundFile({{u"Workbook", biff(head) + body}});
}

// The low four bits flag a container and the upper twelve hold the instance: a container with
// instance 1 starts 1F 00. The length leaves out the 8-byte record header.
std::string pptRecord(std::uint16_t type, const std::string& body, bool container, std::uint16_t instance)
{
    return le16s(static_cast<std::uint16_t>((instance << 4) | (container ? 0x0F : 0))) + le16s(type)
        + le32s(static_cast<std::uint32_t>(body.size())) + body;
}

} // namespace qx::extract::test
