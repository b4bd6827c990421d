/*
 * Finds the text of a binary Word document through its piece table and writes it to the sink.
 * readDoc checks the header of the main stream, takes from it the place of the piece table in a
 * second stream, and then walks the pieces in order. Each character goes through a DocTextFilter,
 * which decides whether it is text, a separator or part of a field code. One filter serves the
 * whole document, because a field may begin in one piece and end in another.
 */
#include "extract/doc_reader.h"

#include "extract/bytes.h"

namespace qx::extract {

namespace {

constexpr std::uint64_t streamLimit = 536870912;
// Fields nest only a few levels in real documents; deeper ones are counted
// without growing the stack.
constexpr std::size_t maxFieldDepth = 4096;
// Pieces may overlap, so the characters walked over all of them are capped.
constexpr std::uint64_t maxCharactersWalked = 0x10000000;

// Indexed by byte minus 0x80. Bytes without a character in the code page give U+FFFD; bytes
// outside 0x80 to 0x9F need no table, since their value is their code point.
constexpr char16_t windows1252High[32] = {
    0x20AC,
    0xFFFD,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0xFFFD,
    0x017D,
    0xFFFD,
    0xFFFD,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0xFFFD,
    0x017E,
    0x0178,
};

// Little-endian reads in which bytes past the end count as 0, so an offset taken from the file can
// be read before it is checked. The string is referenced, not copied, and must outlive this.
struct Bytes {
    const std::string& s;
    std::uint64_t size() const { return s.size(); }
    std::uint32_t u8(std::uint64_t at) const { return at < s.size() ? static_cast<unsigned char>(s[at]) : 0; }
    std::uint32_t u16(std::uint64_t at) const { return u8(at) | u8(at + 1) << 8; }
    std::uint32_t u32(std::uint64_t at) const { return u16(at) | u16(at + 2) << 16; }
};

} // namespace

// A field is 0x13, code, 0x14, result, 0x15, and may nest. Text passes only while no open field is
// in its code part, so of 0x13 PAGE 0x14 7 0x15 only the 7 is written.
void DocTextFilter::put(char16_t c)
{
    if (c == 0x13) {
        if (fields_.size() < maxFieldDepth) {
            fields_.push_back(true);
            ++inCode_;
        } else {
            ++overflow_;
        }
        return;
    }
    if (c == 0x14) {
        // A second separator in one field finds the flag already false, so inCode_ is not lowered
        // twice.
        if (!overflow_ && !fields_.empty() && fields_.back()) {
            fields_.back() = false;
            --inCode_;
        }
        return;
    }
    if (c == 0x15) {
        // Fields beyond the cap are the innermost ones, so end marks close them first.
        if (overflow_) {
            --overflow_;
        } else if (!fields_.empty()) {
            if (fields_.back())
                --inCode_;
            fields_.pop_back();
        }
        return;
    }
    if (inCode_ > 0 || overflow_ > 0)
        return;
    switch (c) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x08:
    case 0x1F:
        return;
    case 0x07:
    case 0x09:
        sink_.tab();
        return;
    case 0x0B:
        sink_.space();
        return;
    case 0x0C:
    case 0x0D:
        sink_.newLine();
        return;
    case 0x1E:
        sink_.putChar(U'-');
        return;
    default:
        sink_.putUtf16(c);
    }
}

Status readDoc(CompoundFile& file, TextSink& sink)
{
    std::string wordDocument;
    if (!file.readStream(u"WordDocument", wordDocument, streamLimit) || wordDocument.size() < 512)
        return Status::Damaged;
    const Bytes word{wordDocument};
    if (word.u16(0) != 0xA5EC)
        return Status::Damaged;
    const std::uint32_t flags = word.u16(10);
    if (flags & 0x0100)
        return Status::Encrypted;
    // The header is a chain of counted arrays. With csw 14 and cslw 22 the second count lies at 62
    // and r is 36 + 28 + 88 = 152, which puts fcClx at 418.
    const std::uint64_t csw = word.u16(32);
    const std::uint64_t cslw = word.u16(34 + 2 * csw);
    const std::uint64_t r = 36 + 2 * csw + 4 * cslw;
    const std::uint64_t cbRgFcLcb = word.u16(r);
    if (csw != 14 || cslw < 22 || cbRgFcLcb < 93)
        return Status::Unsupported;
    const std::uint64_t fcClx = word.u32(r + 266);
    const std::uint64_t lcbClx = word.u32(r + 270);
    std::string tableStream;
    if (!file.readStream((flags & 0x0200) ? u"1Table" : u"0Table", tableStream, streamLimit))
        return Status::Damaged;
    const Bytes table{tableStream};
    // Both terms are 32-bit values held in 64 bits, so the sum cannot wrap.
    const std::uint64_t clxEnd = fcClx + lcbClx;
    if (lcbClx == 0 || clxEnd > table.size())
        return Status::Damaged;

    std::uint64_t at = fcClx;
    std::uint64_t plcStart = 0;
    std::uint64_t lcb = 0;
    // Blocks of kind 1 may precede the piece table and are stepped over by their 16-bit length.
    // Each step moves at least 3 bytes, so the loop ends.
    for (;;) {
        if (at >= clxEnd)
            return Status::Damaged;
        const std::uint32_t kind = table.u8(at);
        if (kind == 0x01) {
            at += 3 + table.u16(at + 1);
            continue;
        }
        if (kind != 0x02)
            return Status::Damaged;
        lcb = table.u32(at + 1);
        plcStart = at + 5;
        if (lcb < 16 || plcStart + lcb > clxEnd)
            return Status::Damaged;
        break;
    }

    // n pieces take n + 1 positions of 4 bytes and n descriptors of 8. A length of 28 gives 2
    // pieces, with descriptors starting 12 bytes in.
    const std::uint64_t n = (lcb - 4) / 12;
    DocTextFilter filter(sink);
    std::uint64_t walkBudget = maxCharactersWalked;
    for (std::uint64_t i = 0; i < n && !sink.truncated(); ++i) {
        const std::uint64_t cpStartAt = plcStart + 4 * i;
        const std::uint64_t cpEndAt = cpStartAt + 4;
        if (cpEndAt + 4 > table.size())
            continue;
        const std::uint32_t cpStart = table.u32(cpStartAt);
        const std::uint32_t cpEnd = table.u32(cpEndAt);
        if (cpEnd <= cpStart)
            continue;
        const std::uint32_t fc = table.u32(plcStart + 4 * (n + 1) + 8 * i + 2);
        const bool compressed = fc & 0x40000000;
        // One-byte text stores its offset doubled: 0x40000800 means byte 0x400 of the stream.
        const std::uint64_t offset = compressed ? (fc >> 1) & 0x1FFFFFFF : fc & 0x3FFFFFFF;
        std::uint64_t count = std::uint64_t(cpEnd - cpStart) * (compressed ? 1 : 2);
        if (offset >= word.size())
            continue;
        // A piece that runs past the stream is clipped to what is there.
        count = std::min(count, word.size() - offset);
        const std::uint64_t units = compressed ? count : count / 2;
        // A piece over the remaining budget ends the walk; the text gathered so far is kept.
        if (units > walkBudget)
            break;
        walkBudget -= units;
        if (compressed) {
            for (std::uint64_t k = 0; k < count && !sink.truncated(); ++k) {
                const std::uint32_t b = word.u8(offset + k);
                filter.put(b >= 0x80 && b <= 0x9F ? windows1252High[b - 0x80] : static_cast<char16_t>(b));
            }
        } else {
            for (std::uint64_t k = 0; k + 1 < count && !sink.truncated(); k += 2)
                filter.put(static_cast<char16_t>(word.u16(offset + k)));
        }
    }
    sink.newLine();
    return Status::Done;
}

} // namespace qx::extract
