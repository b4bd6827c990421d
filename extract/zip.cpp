/*
 * Reads a ZIP archive through positional reads of a Source. The constructor has readDirectory()
 * load the central directory into names_, records_ and index_, which share one numbering; if that
 * fails they are emptied and ok_ stays false. find() turns a name into such a number, open()
 * checks that record against its local header and builds a Stream, and Entry::read() copies or
 * inflates from it while charging the budget held by the Zip. An Entry refers back to its Zip and
 * Source, so both must outlive it.
 */
#include "extract/zip.h"

#include "extract/bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace qx::extract {

namespace {

constexpr std::size_t maxEntries = 100000;
constexpr std::size_t maxNameBytes = 1023;
constexpr std::uint32_t endOfDirectorySignature = 0x06054b50;
constexpr std::uint32_t zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t zip64EndSignature = 0x06064b50;
constexpr std::uint32_t directorySignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::size_t inputChunk = 65536;

// The key form used both to fill index_ and to look up in find(), so the two agree:
// "/Word\Document.xml" becomes "word/document.xml". Non-ASCII bytes are left alone.
std::string normalise(std::string_view name)
{
    if (!name.empty() && name[0] == '/')
        name.remove_prefix(1);
    std::string out(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        else if (c == '\\')
            c = '/';
    }
    return out;
}

} // namespace

// The state of one open part. outputLeft starts as the size declared in the directory and caps the
// output even if the compressed data would give more. Once failed is set, later reads return 0.
struct Zip::Entry::Stream {
    Source* source = nullptr;
    bool deflated = false;
    std::uint64_t dataOffset = 0;
    std::uint64_t compressedLeft = 0;
    std::uint64_t outputLeft = 0;
    bool failed = false;
    bool inflating = false;
    z_stream z{};
    std::vector<unsigned char> input;

    ~Stream()
    {
        // inflateEnd() may run only after inflateInit2() has succeeded, which is what inflating
        // records.
        if (inflating)
            inflateEnd(&z);
    }

    std::size_t read(char* out, std::size_t capacity)
    {
        if (failed || outputLeft == 0)
            return 0;
        capacity = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, outputLeft));
        if (!deflated) {
            std::uint64_t n = source->read(dataOffset, out, std::min<std::uint64_t>(capacity, compressedLeft));
            if (n == 0) {
                failed = true;
                return 0;
            }
            dataOffset += n;
            compressedLeft -= n;
            outputLeft -= n;
            return static_cast<std::size_t>(n);
        }
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, 1u << 30));
        // Unused input stays in z between calls; just the output side is set up anew. zlib can
        // hold back output after its input is used up, so inflate() is called even when nothing is
        // left to load.
        while (z.avail_out > 0) {
            if (z.avail_in == 0 && compressedLeft > 0) {
                std::uint64_t want = std::min<std::uint64_t>(inputChunk, compressedLeft);
                std::uint64_t n = source->read(dataOffset, input.data(), want);
                // open() has checked the range against the size of the source, so a short read is
                // an error, not an end.
                if (n < want) {
                    failed = true;
                    break;
                }
                dataOffset += n;
                compressedLeft -= n;
                z.next_in = input.data();
                z.avail_in = static_cast<uInt>(n);
            }
            int rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                // Deflate data may end before the declared size is reached; zeroing this makes the
                // next read return 0 at once.
                outputLeft = 0;
                break;
            }
            // Z_BUF_ERROR says that no progress was possible, which does not matter while
            // compressed bytes wait to be loaded. With none left the data is cut short; bytes
            // already produced in this call are still returned.
            if (rc != Z_OK && !(rc == Z_BUF_ERROR && z.avail_in == 0 && compressedLeft > 0)) {
                failed = true;
                break;
            }
        }
        std::size_t produced = capacity - z.avail_out;
        if (outputLeft > 0)
            outputLeft -= std::min<std::uint64_t>(produced, outputLeft);
        return produced;
    }
};

Zip::Entry::Entry(Zip& zip, std::unique_ptr<Stream> stream)
    : zip_(zip)
    , stream_(std::move(stream))
{
}

Zip::Entry::~Entry() = default;

std::size_t Zip::Entry::read(char* buffer, std::size_t capacity)
{
    // The budget is shared by the entries of one Zip, so reading one part leaves less for the
    // others. Once it is spent, callers see 0, just as at the end of an entry.
    if (zip_.budget_ == 0)
        return 0;
    std::size_t n = stream_->read(buffer, static_cast<std::size_t>(std::min<std::uint64_t>(capacity, zip_.budget_)));
    zip_.budget_ -= std::min<std::uint64_t>(n, zip_.budget_);
    return n;
}

Zip::Zip(Source& source, std::uint64_t budget)
    : source_(source)
    , budget_(budget)
{
    ok_ = readDirectory();
    if (!ok_) {
        names_.clear();
        records_.clear();
        index_.clear();
    }
}

Zip::~Zip() = default;

bool Zip::readDirectory()
{
    const std::uint64_t size = source_.size();
    if (size < 22)
        return false;
    // The end record sits in the last 22 + 65535 bytes.
    std::uint64_t tailSize = std::min<std::uint64_t>(size, 22 + 65535);
    std::vector<unsigned char> tail(tailSize);
    if (source_.read(size - tailSize, tail.data(), tailSize) != tailSize)
        return false;
    std::int64_t at = static_cast<std::int64_t>(tailSize) - 22;
    // Searches backwards from the last place where the 22-byte record fits: in a 100-byte file at
    // starts at 78. An archive comment after the record puts it nearer the front.
    for (; at >= 0; --at)
        if (le32(&tail[at]) == endOfDirectorySignature)
            break;
    if (at < 0)
        return false;
    const std::uint64_t endRecord = size - tailSize + at;
    const unsigned char* e = &tail[at];
    std::uint64_t count = le16(e + 10);
    std::uint64_t directorySize = le32(e + 12);
    std::uint64_t directoryOffset = le32(e + 16);
    // Fields at their maximum point to Zip64 records, whose 20-byte locator sits right before the
    // end record. Without a locator the plain values are kept, as a count of 65535 may be real.
    if ((count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) && endRecord >= 20) {
        unsigned char locator[20];
        if (source_.read(endRecord - 20, locator, 20) == 20 && le32(locator) == zip64LocatorSignature) {
            std::uint64_t recordOffset = le64(locator + 8);
            unsigned char record[56];
            if (source_.read(recordOffset, record, 56) != 56 || le32(record) != zip64EndSignature)
                return false;
            count = le64(record + 32);
            directorySize = le64(record + 40);
            directoryOffset = le64(record + 48);
        }
    }
    // Compared by subtraction because a sum could overflow. This also bounds the allocation below
    // by the size of the source.
    if (directoryOffset > size || directorySize > size - directoryOffset)
        return false;
    std::vector<unsigned char> directory(directorySize);
    if (source_.read(directoryOffset, directory.data(), directorySize) != directorySize)
        return false;
    // Entries beyond the cap are ignored rather than failing the archive. The reserve is limited
    // by the 46 bytes a header needs at least, so a false count cannot claim much memory.
    count = std::min<std::uint64_t>(count, maxEntries);
    names_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, directorySize / 46)));
    std::uint64_t p = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (directorySize - p < 46 || le32(&directory[p]) != directorySignature)
            return false;
        const unsigned char* h = &directory[p];
        Record record;
        record.flags = le16(h + 8);
        record.method = le16(h + 10);
        record.compressedSize = le32(h + 20);
        record.size = le32(h + 24);
        std::uint64_t nameLength = le16(h + 28);
        std::uint64_t extraLength = le16(h + 30);
        std::uint64_t commentLength = le16(h + 32);
        record.localHeader = le32(h + 42);
        std::uint64_t total = 46 + nameLength + extraLength + commentLength;
        if (directorySize - p < total)
            return false;
        const unsigned char* extra = h + 46 + nameLength;
        for (std::uint64_t x = 0; x + 4 <= extraLength;) {
            std::uint16_t id = le16(extra + x);
            std::uint64_t length = le16(extra + x + 2);
            if (x + 4 + length > extraLength)
                break;
            if (id == 0x0001) {
                const unsigned char* f = extra + x + 4;
                std::uint64_t left = length;
                // The Zip64 field holds values just for those header fields set to 0xFFFFFFFF, in
                // the order size, compressed size, local header offset. The calls must keep that
                // order: if only the offset is marked, the first eight bytes are the offset.
                auto take = [&](std::uint64_t& field) {
                    if (field == 0xFFFFFFFF && left >= 8) {
                        field = le64(f);
                        f += 8;
                        left -= 8;
                    }
                };
                take(record.size);
                take(record.compressedSize);
                take(record.localHeader);
            }
            x += 4 + length;
        }
        std::string name(reinterpret_cast<const char*>(h + 46),
            static_cast<std::size_t>(std::min<std::uint64_t>(nameLength, maxNameBytes)));
        // A stored zero ends the name, as a C string buffer would.
        name.resize(std::strlen(name.c_str()));
        // The number is taken before the push, so it is the index this name is about to get.
        // emplace() keeps the first of two names that normalise alike; the later one can still be
        // opened by number.
        index_.emplace(normalise(name), static_cast<std::uint32_t>(names_.size()));
        names_.push_back(std::move(name));
        records_.push_back(record);
        p += total;
    }
    return true;
}

std::optional<std::uint32_t> Zip::find(std::string_view name) const
{
    auto it = index_.find(normalise(name));
    if (it == index_.end())
        return std::nullopt;
    return it->second;
}

std::unique_ptr<Zip::Entry> Zip::open(std::uint32_t index)
{
    if (!ok_ || index >= records_.size())
        return nullptr;
    const Record& record = records_[index];
    // Bits 0 and 6 of the ZIP flags mark encrypted data, which is not supported here.
    if (record.flags & 0x0041)
        return nullptr;
    if (record.method != 0 && record.method != 8)
        return nullptr;
    unsigned char local[30];
    if (source_.read(record.localHeader, local, 30) != 30 || le32(local) != localSignature)
        return nullptr;
    // The local header has its own name and extra lengths, which can differ from those in the
    // directory. With a header at 0, a 10-byte name and no extra field the data starts at 40.
    std::uint64_t dataOffset = record.localHeader + 30 + le16(local + 26) + le16(local + 28);
    if (dataOffset > source_.size() || record.compressedSize > source_.size() - dataOffset)
        return nullptr;
    // On the heap so that z keeps its address when the Stream passes to the Entry; zlib's state
    // points back to it.
    auto stream = std::make_unique<Entry::Stream>();
    stream->source = &source_;
    stream->deflated = record.method == 8;
    stream->dataOffset = dataOffset;
    stream->compressedLeft = record.compressedSize;
    stream->outputLeft = record.size;
    if (stream->deflated) {
        stream->input.resize(inputChunk);
        // A negative window size selects raw deflate, since ZIP data carries no zlib header.
        if (inflateInit2(&stream->z, -MAX_WBITS) != Z_OK)
            return nullptr;
        stream->inflating = true;
    }
    return std::unique_ptr<Entry>(new Entry(*this, std::move(stream)));
}

XmlReader::Fill fillFrom(Zip::Entry& entry)
{
    // A 0 from a spent budget or a failed part looks like the end of input to XmlReader, which
    // then stops asking.
    return [&entry](char* buffer, std::size_t capacity) { return entry.read(buffer, capacity); };
}

} // namespace qx::extract
