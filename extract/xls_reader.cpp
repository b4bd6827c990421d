/*
 * Extracts cell text from the workbook stream of an old binary Excel file. BiffReader::run walks
 * the records once: the globals substream comes first and supplies the code page, sheet list and
 * shared strings, then each sheet's cells are collected and, at its end, sorted and written as
 * tab-separated lines, one for each row that has text. The order matters, because LabelSst cells
 * refer to strings already read and sheets are found by the stream position noted earlier.
 * ContinueReader joins data split over several records. A stream cut short still yields the cells
 * read so far.
 */
#include "extract/xls_reader.h"

#include "extract/charset.h"

#include "qx/platform/codepage.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qx::extract {

namespace {

constexpr std::uint64_t streamLimit = 536870912;
constexpr std::size_t maxCells = 0x800000;
constexpr std::size_t maxSharedStrings = 16777216;
constexpr std::uint64_t maxSharedBytes = 0x0FFFFFFF;
constexpr std::uint32_t noIndex = 0xFFFFFFFF;

// Record types that are acted on. Each record in the stream is a 2-byte type, a 2-byte length and
// that many bytes of data.
enum Record : std::uint16_t {
    Bof8 = 0x0809,
    Bof = 0x0409,
    Eof = 0x000A,
    FilePass = 0x002F,
    CodePage = 0x0042,
    BoundSheet = 0x0085,
    Sst = 0x00FC,
    Continue = 0x003C,
    Number = 0x0203,
    Rk = 0x027E,
    MulRk = 0x00BD,
    Label = 0x0204,
    RString = 0x00D6,
    LabelSst = 0x00FD,
    Formula = 0x0006,
    String = 0x0207,
};

// Little-endian fields of one record; fields past its end read as 0.
struct RecordData {
    std::string_view d;
    // The bound is checked for each byte, so a field cut by the record's end keeps its low bytes:
    // u16(2) of a 3-byte record is just byte 2.
    std::uint32_t u8(std::size_t at) const { return at < d.size() ? static_cast<unsigned char>(d[at]) : 0; }
    std::uint32_t u16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
    std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
    double f64(std::size_t at) const
    {
        std::uint64_t bits = std::uint64_t(u32(at)) | std::uint64_t(u32(at + 4)) << 32;
        return std::bit_cast<double>(bits);
    }
};

// Reads across a record and the CONTINUE records after it.
class ContinueReader {
public:
    explicit ContinueReader(std::vector<std::string_view> segments)
        : segments_(std::move(segments))
    {
    }

    bool atEnd()
    {
        skipEmpty();
        return segment_ >= segments_.size();
    }
    bool atSegmentStart() const { return offset_ == 0; }

    bool byte(std::uint32_t& out)
    {
        if (atEnd())
            return false;
        out = static_cast<unsigned char>(segments_[segment_][offset_++]);
        return true;
    }

    bool u16(std::uint32_t& out)
    {
        std::uint32_t a, b;
        if (!byte(a) || !byte(b))
            return false;
        out = a | b << 8;
        return true;
    }

    bool u32(std::uint32_t& out)
    {
        std::uint32_t a, b;
        if (!u16(a) || !u16(b))
            return false;
        out = a | b << 16;
        return true;
    }

    bool skip(std::uint64_t n)
    {
        while (n > 0) {
            if (atEnd())
                return false;
            std::uint64_t here = std::min<std::uint64_t>(n, segments_[segment_].size() - offset_);
            offset_ += static_cast<std::size_t>(here);
            n -= here;
        }
        return true;
    }

    // `count` characters of one or two bytes; a new segment begins with a
    // flags byte whose bit 0 gives the width of the rest.
    bool characters(std::uint32_t count, bool wide, std::u16string& out)
    {
        for (std::uint32_t i = 0; i < count; ++i) {
            skipEmpty();
            // No flags byte is looked for before the first character, since the caller has passed
            // in its width. If five wide characters are split after three, the next segment holds
            // a byte 0 and two single-byte characters, or a byte 1 and two wide ones.
            if (i > 0 && atSegmentStart() && segment_ < segments_.size()) {
                std::uint32_t flags;
                if (!byte(flags))
                    return false;
                wide = flags & 1;
            }
            std::uint32_t c;
            if (wide ? !u16(c) : !byte(c))
                return false;
            out.push_back(static_cast<char16_t>(c));
        }
        return true;
    }

private:
    void skipEmpty()
    {
        while (segment_ < segments_.size() && offset_ >= segments_[segment_].size()) {
            ++segment_;
            offset_ = 0;
        }
    }

    std::vector<std::string_view> segments_;
    std::size_t segment_ = 0;
    std::size_t offset_ = 0;
};

// Unpacks a 32-bit number: bit 1 chooses a signed 30-bit integer over the top 30 bits of a double,
// and bit 0 divides by 100. 0xC0E7 has both bits set, so 49383 >> 2 = 12345 and the result is
// 123.45; 0x3FF00000 has neither and is 1.0.
double rkValue(std::uint32_t v)
{
    double number;
    if (v & 0x02)
        number = static_cast<double>(static_cast<std::int32_t>(v) >> 2);
    else
        number = std::bit_cast<double>(std::uint64_t(v & 0xFFFFFFFCu) << 32);
    return (v & 0x01) ? number / 100 : number;
}

struct Cell {
    std::uint32_t row;
    std::uint32_t column;
    std::uint32_t shared = noIndex; // index into the shared strings, else the text is below
    std::u16string text;
};

struct SheetEntry {
    std::uint32_t position;
    std::string name;
    bool worksheet;
};

class BiffReader {
public:
    BiffReader(const std::string& stream, TextSink& sink, std::uint32_t codePage)
        : stream_(stream)
        , sink_(sink)
        , codePage_(codePage)
    {
    }

    Status run();

private:
    std::u16string toUtf16(std::string_view bytes) const
    {
        return convertCodePage(bytes, codePage_ ? codePage_ : platform::ansiCodePage());
    }
    std::u16string readString(const RecordData& r, std::size_t at) const;
    void addSheet(const RecordData& r);
    void readSst(std::size_t dataOffset, std::size_t length);
    void beginSubstream(std::size_t offset, const RecordData& r);
    void addCell(std::uint32_t row, std::uint32_t column, std::u16string text);
    void cellRecord(std::uint16_t type, const RecordData& r);
    void flushSheet();

    const std::string& stream_;
    TextSink& sink_;
    std::uint32_t codePage_;
    bool biff8_ = true;
    // Number of substreams open: 1 inside the globals or a sheet, more inside one nested there,
    // whose cell records are skipped.
    int depth_ = 0;
    bool globals_ = true;
    std::vector<SheetEntry> sheets_;
    // The first sheet entry for each BOF position.
    std::unordered_map<std::uint64_t, std::size_t> sheetAt_;
    std::vector<std::u16string> shared_;
    std::uint64_t sharedBytes_ = 0;
    bool writing_ = false;
    std::uint16_t sheetString_ = noString;
    std::vector<Cell> cells_;
    // Index in cells_ of the formula whose text a String record will bring; SIZE_MAX when none
    // waits. An index stays valid when the vector grows.
    std::size_t waitingFormula_ = SIZE_MAX;
};

std::u16string BiffReader::readString(const RecordData& r, std::size_t at) const
{
    std::u16string out;
    const std::uint32_t count = r.u16(at);
    // Before BIFF8 the count is followed by code page bytes; in BIFF8 a flags byte comes between,
    // and its bit 0 tells one-byte from two-byte characters.
    if (!biff8_) {
        std::string_view bytes = at + 2 < r.d.size() ? r.d.substr(at + 2, count) : std::string_view();
        return toUtf16(bytes);
    }
    const bool wide = r.u8(at + 2) & 1;
    ContinueReader chars({at + 3 < r.d.size() ? r.d.substr(at + 3) : std::string_view()});
    chars.characters(count, wide, out);
    return out;
}

void BiffReader::addSheet(const RecordData& r)
{
    SheetEntry entry{r.u32(0), {}, r.d.size() < 6 || r.u8(5) == 0};
    const std::uint32_t length = r.u8(6);
    std::u16string name;
    if (biff8_) {
        ContinueReader chars({r.d.size() > 8 ? r.d.substr(8) : std::string_view()});
        chars.characters(length, r.u8(7) & 1, name);
    } else {
        name = toUtf16(r.d.size() > 7 ? r.d.substr(7, length) : std::string_view());
    }
    // A throwaway sink gives the name the same blank folding and dropping of invisible characters
    // as cell text; the LF that finish adds is taken off again.
    ExtractResult scratch;
    TextSink normalise(scratch, 1024);
    normalise.putUtf16(name);
    normalise.finish();
    if (!scratch.text.empty() && scratch.text.back() == '\n')
        scratch.text.pop_back();
    entry.name = std::move(scratch.text);
    sheetAt_.emplace(entry.position, sheets_.size());
    sheets_.push_back(std::move(entry));
}

void BiffReader::readSst(std::size_t dataOffset, std::size_t length)
{
    std::vector<std::string_view> segments{std::string_view(stream_).substr(dataOffset, length)};
    std::size_t at = dataOffset + length;
    while (at + 4 <= stream_.size()) {
        const RecordData header{std::string_view(stream_).substr(at, 4)};
        if (header.u16(0) != Continue || at + 4 + header.u16(2) > stream_.size())
            break;
        segments.push_back(std::string_view(stream_).substr(at + 4, header.u16(2)));
        at += 4 + header.u16(2);
    }
    ContinueReader in(std::move(segments));
    std::uint32_t total, unique;
    if (!in.u32(total) || !in.u32(unique))
        return;
    for (std::uint32_t i = 0; i < unique && shared_.size() < maxSharedStrings; ++i) {
        std::uint32_t count, flags, runs = 0, extended = 0;
        if (!in.u16(count) || !in.byte(flags))
            return;
        // The optional sizes stand in this order before the characters; the data they announce
        // comes after them, 4 bytes for each run, and is skipped below.
        if ((flags & 0x08) && !in.u16(runs))
            return;
        if ((flags & 0x04) && !in.u32(extended))
            return;
        std::u16string text;
        if (!in.characters(count, flags & 1, text))
            return;
        sharedBytes_ += 2 * std::uint64_t(count);
        // Past the byte limit an empty string is stored, so that the indexes of later strings
        // still match.
        shared_.push_back(sharedBytes_ > maxSharedBytes ? std::u16string() : std::move(text));
        if (!in.skip(4 * std::uint64_t(runs) + extended))
            return;
    }
}

void BiffReader::beginSubstream(std::size_t offset, const RecordData& r)
{
    // The first substream holds the globals; its version also decides how strings in every later
    // sheet are read.
    if (globals_) {
        biff8_ = r.u16(0) == 0x0600;
        return;
    }
    const auto found = sheetAt_.find(offset);
    const SheetEntry* entry = found == sheetAt_.end() ? nullptr : &sheets_[found->second];
    // A sheet with no entry in the list is still written when its BOF says worksheet, with an
    // empty name.
    writing_ = r.u16(2) == 0x0010 && (!entry || entry->worksheet);
    sheetString_ = sink_.addString(entry ? entry->name : std::string());
    cells_.clear();
    waitingFormula_ = SIZE_MAX;
}

void BiffReader::addCell(std::uint32_t row, std::uint32_t column, std::u16string text)
{
    if (!text.empty())
        cells_.push_back({row, column, noIndex, std::move(text)});
}

void BiffReader::cellRecord(std::uint16_t type, const RecordData& r)
{
    const std::uint32_t row = r.u16(0);
    const std::uint32_t column = r.u16(2);
    switch (type) {
    case Number:
        if (r.d.size() >= 14)
            addCell(row, column, formatNumber(r.f64(6)));
        break;
    case Rk:
        if (r.d.size() >= 10)
            addCell(row, column, formatNumber(rkValue(r.u32(6))));
        break;
    case MulRk:
        // Row and first column take 4 bytes and the last column 2, hence the 6 taken off: 18 bytes
        // hold (18 - 6) / 6 = 2 values, at offsets 6 and 12.
        if (r.d.size() >= 6)
            for (std::size_t k = 0; k < (r.d.size() - 6) / 6 && cells_.size() < maxCells; ++k)
                addCell(row, column + static_cast<std::uint32_t>(k), formatNumber(rkValue(r.u32(4 + 6 * k + 2))));
        break;
    case Label:
    case RString:
        addCell(row, column, readString(r, 6));
        break;
    case LabelSst: {
        const std::uint32_t index = r.d.size() >= 10 ? r.u32(6) : 0;
        if (index < shared_.size() && !shared_[index].empty())
            cells_.push_back({row, column, index, {}});
        break;
    }
    case Formula:
        if (r.d.size() < 14)
            break;
        // 0xFFFF in the top two bytes of the result marks one that is not a number. First byte 0
        // then means text, which arrives in a String record; an empty cell holds its place and is
        // skipped in flushSheet if no text comes. Other kinds add no cell.
        if (r.u16(12) != 0xFFFF) {
            addCell(row, column, formatNumber(r.f64(6)));
        } else if (r.u8(6) == 0) {
            cells_.push_back({row, column, noIndex, {}});
            waitingFormula_ = cells_.size() - 1;
        }
        break;
    case String:
        if (waitingFormula_ < cells_.size())
            cells_[waitingFormula_].text = readString(r, 0);
        waitingFormula_ = SIZE_MAX;
        break;
    default:
        break;
    }
}

void BiffReader::flushSheet()
{
    // Records need not come in cell order. A stable sort keeps two records for one cell in stream
    // order.
    std::stable_sort(cells_.begin(), cells_.end(),
        [](const Cell& a, const Cell& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; });
    bool any = false;
    std::uint32_t lastRow = 0;
    std::u16string text;
    for (const Cell& cell : cells_) {
        text = cell.shared != noIndex ? shared_[cell.shared] : cell.text;
        if (text.empty())
            continue;
        // LF and tab inside a cell would read as a row or column break in the output.
        for (char16_t& c : text)
            if (c == u'\n' || c == u'\t' || c == u'\r')
                c = u' ';
        // Empty cells leave no tab: values in columns 0 and 3 of a row are one tab apart. Rows
        // count from 0 in the file and from 1 in spans.
        if (any && cell.row == lastRow)
            sink_.tab();
        else
            sink_.beginSpan(SpanKind::Row, cell.row + 1, sheetString_);
        sink_.putUtf16(text);
        any = true;
        lastRow = cell.row;
    }
    sink_.newLine();
    cells_.clear();
    waitingFormula_ = SIZE_MAX;
}

Status BiffReader::run()
{
    std::size_t at = 0;
    while (at + 4 <= stream_.size() && !sink_.truncated()) {
        const RecordData header{std::string_view(stream_).substr(at, 4)};
        const std::uint16_t type = static_cast<std::uint16_t>(header.u16(0));
        const std::size_t length = header.u16(2);
        // A record running past the end stops the walk; cells gathered so far are still written
        // after the loop.
        if (at + 4 + length > stream_.size())
            break;
        const RecordData r{std::string_view(stream_).substr(at + 4, length)};
        if (type == Bof8 || type == Bof) {
            if (depth_ == 0)
                beginSubstream(at, r);
            ++depth_;
        } else if (type == Eof) {
            // Only the outermost Eof ends a substream. The first one closes the globals, so every
            // later substream is treated as a sheet.
            if (depth_ == 1) {
                if (writing_)
                    flushSheet();
                writing_ = false;
                globals_ = false;
            }
            depth_ = std::max(depth_ - 1, 0);
        } else if (depth_ == 1 && globals_) {
            // The data after this record is encrypted, so the walk stops before any cell text is
            // written.
            if (type == FilePass)
                return Status::Encrypted;
            if (type == CodePage) {
                // 1200 is UTF-16 and of no use for one-byte text, so the code page already set
                // stays. 0 makes toUtf16 fall back to the system's ANSI code page.
                const std::uint32_t value = r.u16(0);
                if (length < 2)
                    codePage_ = 0;
                else if (value == 0x8001)
                    codePage_ = 1252;
                else if (value == 0x8000)
                    codePage_ = 10000;
                else if (value != 1200)
                    codePage_ = value;
            } else if (type == BoundSheet) {
                addSheet(r);
            } else if (type == Sst) {
                readSst(at + 4, length);
            }
        } else if (depth_ == 1 && writing_ && cells_.size() < maxCells) {
            cellRecord(type, r);
        }
        at += 4 + length;
    }
    if (writing_)
        flushSheet();
    return Status::Done;
}

} // namespace

// Infinity and NaN are spelled out from the bits, so their text does not depend on the library:
// 0xFFF8000000000000 has the sign and only the quiet bit set, and gives -nan(ind).
std::u16string formatNumber(double value)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const bool negative = bits >> 63;
    const std::uint64_t exponent = (bits >> 52) & 0x7FF;
    const std::uint64_t mantissa = bits & 0xFFFFFFFFFFFFFull;
    std::string text;
    if (exponent == 0x7FF) {
        text = negative ? "-" : "";
        constexpr std::uint64_t quietBit = 1ull << 51;
        if (mantissa == 0)
            text += "inf";
        else if (!(mantissa & quietBit))
            text += "nan(snan)";
        else if (negative && mantissa == quietBit)
            text += "nan(ind)";
        else
            text += "nan";
    } else {
        char buffer[64];
        // Without a precision, to_chars writes the shortest digits that read back as the same
        // double, 0.1 as 0.1, and ignores the locale.
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text.assign(buffer, result.ptr);
    }
    return std::u16string(text.begin(), text.end());
}

Status readXls(CompoundFile& file, TextSink& sink, std::uint32_t codePage)
{
    std::string stream;
    if (!file.readStream(u"Workbook", stream, streamLimit) && !file.readStream(u"Book", stream, streamLimit))
        return Status::Damaged;
    BiffReader reader(stream, sink, codePage);
    return reader.run();
}

} // namespace qx::extract
