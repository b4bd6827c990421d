/*
 * Makes preview pictures: it recognises the document by its first bytes, hands PDF to another
 * reader and decodes the merged image of PSD and PSB itself. Decoding goes from the header past
 * three length-prefixed sections to the row table and pixel data, picks a whole-number shrink
 * factor, checks that the data is there, then sums one row at a time into output-sized planes.
 * Memory for the sums therefore grows with the preview's size, not the document's.
 */
#include "extract/pdf_reader.h"
#include "extract/preview.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace qx::extract {

namespace {

constexpr std::uint32_t maxDimension = 300000;
// Limit on each stored row length taken from the table. It lies 1024 bytes above the longest
// unpacked row, 300000 samples of two bytes.
constexpr std::uint64_t maxPackedRow = 601024;

// Big-endian fields at a moving offset; a short read clears `ok`.
class BigEndianReader {
public:
    explicit BigEndianReader(Source& source, std::uint64_t offset = 0)
        : source_(source)
        , offset_(offset)
    {
    }

    // Takes at most eight bytes. Once a read fails, this and later calls return 0, so a run of
    // fields can be read and ok() tested once after it.
    std::uint64_t read(int bytes)
    {
        unsigned char b[8];
        if (!ok_ || source_.read(offset_, b, bytes) != std::uint64_t(bytes)) {
            ok_ = false;
            return 0;
        }
        offset_ += bytes;
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | b[i];
        return v;
    }

    void skip(std::uint64_t n)
    {
        // The first comparison keeps `offset_ + n` from wrapping with a huge 64-bit length;
        // landing exactly on the end is allowed.
        if (!ok_ || n > source_.size() || offset_ + n > source_.size()) {
            ok_ = false;
            return;
        }
        offset_ += n;
    }

    bool ok() const { return ok_; }
    std::uint64_t offset() const { return offset_; }
    void seek(std::uint64_t offset) { offset_ = offset; }

private:
    Source& source_;
    std::uint64_t offset_;
    bool ok_ = true;
};

// Unpacks one PackBits row; false when the data does not fill it exactly.
bool unpackRow(const unsigned char* packed, std::size_t packedLength, unsigned char* row, std::size_t rowLength)
{
    std::size_t in = 0;
    std::size_t out = 0;
    while (out < rowLength && in < packedLength) {
        // Bytes 0 to 127 copy the next n + 1 bytes, 129 to 255 repeat the next byte 1 - n times,
        // and 128 does nothing. For example, FE 41 gives n = -2 and writes 41 three times.
        int n = static_cast<signed char>(packed[in++]);
        if (n >= 0) {
            std::size_t count = std::size_t(n) + 1;
            if (out + count > rowLength || in + count > packedLength)
                return false;
            std::memcpy(row + out, packed + in, count);
            in += count;
            out += count;
        } else if (n != -128) {
            std::size_t count = std::size_t(1 - n);
            if (out + count > rowLength || in >= packedLength)
                return false;
            std::memset(row + out, packed[in++], count);
            out += count;
        }
    }
    return out == rowLength;
}

// Geometry passed on from decodePsd: `k` planes are used, `b` bytes make a sample, and `v` is the
// side of the source block that becomes one output pixel.
struct PsdLayout {
    std::uint32_t width, height, k, b, v, outW, outH;
    bool indexed;
    std::uint32_t mode;
    bool packed;
    std::uint64_t dataOffset;
};

// Whether the document holds every row the decoder will read, so that a
// header claiming a huge picture over too little data allocates nothing.
bool holdsPixelData(const Source& source, const PsdLayout& l, const std::vector<std::uint64_t>& rowLengths)
{
    // Rows below the last output row's block are not decoded, so the last plane may lack them:
    // height 1000 with v = 3 gives outH = 333 and 999 rows. Earlier planes count in full because
    // the next plane starts after them.
    const std::uint64_t rowsRead = std::min<std::uint64_t>(l.height, std::uint64_t(l.outH) * l.v);
    const std::uint64_t lastRow = std::uint64_t(l.k - 1) * l.height + rowsRead;
    std::uint64_t bytes = 0;
    if (l.packed) {
        for (std::uint64_t i = 0; i < lastRow; ++i)
            bytes += rowLengths[i];
    } else {
        bytes = lastRow * l.width * l.b;
    }
    return l.dataOffset <= source.size() && bytes <= source.size() - l.dataOffset;
}

// Planes are stored one after another, so each channel is summed on its own and pixels are
// assembled only at the end. `Sum` must be able to hold v × v × 255.
template <typename Sum>
Status composite(Source& source, const PsdLayout& l, const std::vector<std::uint64_t>& rowLengths,
    const std::vector<unsigned char>& palette, Picture& picture)
{
    const std::uint32_t width = l.width, height = l.height, k = l.k, b = l.b, v = l.v, outW = l.outW, outH = l.outH;
    const bool indexed = l.indexed;
    const std::uint32_t mode = l.mode;
    const std::size_t rowLength = std::size_t(width) * b;
    const std::size_t planeSize = std::size_t(outW) * outH;
    std::vector<Sum> sums(planeSize * k, 0);
    // A block of a narrow picture reaches past the row's end: only the
    // samples inside the row are summed, and only those are divided by.
    const std::uint32_t columnsUsed = std::min<std::uint32_t>(width, outW * v);
    std::vector<unsigned char> row(rowLength);
    std::vector<unsigned char> packed;
    std::uint64_t offset = l.dataOffset;

    for (std::uint32_t c = 0; c < k; ++c) {
        Sum* plane = sums.data() + planeSize * c;
        for (std::uint32_t r = 0; r < height; ++r) {
            const std::uint64_t stored = l.packed ? rowLengths[std::size_t(c) * height + r] : rowLength;
            const std::uint64_t rowOffset = offset;
            // Advanced before the skip below, since the next plane's start depends on every row's
            // stored length.
            offset += stored;
            const std::uint32_t y = r / v;
            if (y >= outH)
                continue;
            if (!l.packed) {
                if (source.read(rowOffset, row.data(), rowLength) != rowLength)
                    return Status::Damaged;
            } else {
                packed.resize(stored);
                if (source.read(rowOffset, packed.data(), stored) != stored)
                    return Status::Damaged;
                if (!unpackRow(packed.data(), packed.size(), row.data(), rowLength))
                    return Status::Damaged;
            }
            Sum* out = plane + std::size_t(y) * outW;
            if (indexed) {
                // Palette indices cannot be averaged, so each block is represented by its top-left
                // sample: with v = 4, output pixel (2, 1) takes column 8 of row 4.
                if (r % v == 0)
                    for (std::uint32_t x = 0; x < outW; ++x)
                        out[x] = row[std::size_t(std::min(x * v, width - 1)) * b];
            } else {
                // Only a sample's first byte is summed, which for 16-bit data is the high one:
                // 0x80FF counts as 0x80.
                for (std::uint32_t j = 0; j < columnsUsed; ++j)
                    out[j / v] += row[std::size_t(j) * b];
            }
        }
    }

    picture.width = outW;
    picture.height = outH;
    picture.sourceWidth = width;
    picture.sourceHeight = height;
    picture.pixels.resize(planeSize * 4);
    // Samples per block, capped where the picture is thinner than a block: 10000 × 2 with v = 10
    // gives 2 × 10 = 20.
    const std::uint64_t d = std::uint64_t(std::min(v, height)) * std::min(v, columnsUsed);
    for (std::size_t i = 0; i < planeSize; ++i) {
        unsigned char* px = &picture.pixels[i * 4];
        std::uint32_t red, green, blue;
        if (indexed) {
            std::size_t index = static_cast<std::size_t>(sums[i]);
            // The palette holds 256 reds, then 256 greens, then 256 blues.
            red = palette[index];
            green = palette[256 + index];
            blue = palette[512 + index];
        } else {
            std::uint32_t avg[4] = {0, 0, 0, 0};
            for (std::uint32_t c = 0; c < k; ++c)
                avg[c] = static_cast<std::uint32_t>(sums[planeSize * c + i] / d);
            if (mode == 3) {
                red = avg[0];
                green = avg[1];
                blue = avg[2];
            } else if (mode == 4) {
                // Ink values are stored inverted, 255 meaning no ink, so multiplying by black
                // gives the colour: cyan 255 with black 128 yields red 128.
                red = avg[3] * avg[0] / 255;
                green = avg[3] * avg[1] / 255;
                blue = avg[3] * avg[2] / 255;
            } else {
                red = green = blue = avg[0];
            }
        }
        px[0] = static_cast<unsigned char>(blue);
        px[1] = static_cast<unsigned char>(green);
        px[2] = static_cast<unsigned char>(red);
        px[3] = 255;
    }
    return Status::Done;
}

} // namespace

Status previewRequest(Source& source, std::uint64_t maxSide, Picture& picture)
{
    picture = Picture();
    char head[1024];
    std::size_t n = static_cast<std::size_t>(source.read(0, head, sizeof head));
    if (n <= 3)
        return Status::Unsupported;
    std::string_view bytes(head, n);
    if (bytes.starts_with("8BPS"))
        return decodePsd(source, maxSide, picture);
    if (n == 4)
        return Status::Unsupported;
    // The marker is searched for in the whole head, since other bytes may come before it.
    if (bytes.find("%PDF-") != std::string_view::npos)
        return previewPdf(source, maxSide, picture);
    return Status::Unsupported;
}

Status decodePsd(Source& source, std::uint64_t maxSide, Picture& picture)
{
    char signature[4];
    if (source.read(0, signature, 4) != 4 || std::memcmp(signature, "8BPS", 4) != 0)
        return Status::Unsupported;
    BigEndianReader in(source, 4);
    const auto version = static_cast<std::uint32_t>(in.read(2));
    in.skip(6);
    const auto channels = static_cast<std::uint32_t>(in.read(2));
    const auto height = static_cast<std::uint32_t>(in.read(4));
    const auto width = static_cast<std::uint32_t>(in.read(4));
    const auto depth = static_cast<std::uint32_t>(in.read(2));
    const auto mode = static_cast<std::uint32_t>(in.read(2));
    if (!in.ok() || (version != 1 && version != 2) || channels < 1 || channels > 56 || width == 0 || height == 0
        || width > maxDimension || height > maxDimension)
        return Status::Damaged;
    std::uint32_t k;
    // Only the first `k` channels are decoded; further ones, such as alpha, are passed over.
    switch (mode) {
    case 1:
    case 2:
    case 8:
        k = 1;
        break;
    case 3:
        k = 3;
        break;
    case 4:
        k = 4;
        break;
    default:
        return Status::Unsupported;
    }
    if ((depth != 8 && depth != 16) || channels < k)
        return Status::Unsupported;

    const bool indexed = mode == 2;
    std::vector<unsigned char> palette;
    const std::uint64_t colourLength = in.read(4);
    const std::uint64_t colourStart = in.offset();
    if (in.ok() && indexed && colourLength >= 768) {
        palette.resize(768);
        // Read through `source`, so the reader's offset stays at the section's start and the skip
        // below passes the whole section.
        if (source.read(colourStart, palette.data(), 768) != 768)
            palette.clear();
    }
    in.skip(colourLength);
    in.skip(in.read(4));
    in.skip(in.read(version == 2 ? 8 : 4));
    const std::uint64_t compression = in.read(2);
    if (!in.ok())
        return Status::Damaged;
    if (compression > 1)
        return Status::Unsupported;
    if (indexed && palette.empty())
        return Status::Damaged;

    const std::uint32_t b = depth / 8;
    std::vector<std::uint64_t> rowLengths;
    if (compression == 1) {
        const int entryBytes = version == 2 ? 4 : 2;
        // The table lists every channel, used or not, so the pixel data begins after all of it: 4
        // channels of 100 rows in version 1 take 800 bytes, of which an RGB picture uses the first
        // 600.
        const std::uint64_t entries = std::uint64_t(channels) * height;
        if (entries * entryBytes > source.size() - std::min(source.size(), in.offset()))
            return Status::Damaged;
        std::vector<unsigned char> table(entries * entryBytes);
        if (source.read(in.offset(), table.data(), table.size()) != table.size())
            return Status::Damaged;
        in.seek(in.offset() + table.size());
        rowLengths.resize(std::size_t(k) * height);
        for (std::size_t i = 0; i < rowLengths.size(); ++i) {
            std::uint64_t v = 0;
            for (int j = 0; j < entryBytes; ++j)
                v = v << 8 | table[i * entryBytes + j];
            if (v > maxPackedRow)
                return Status::Damaged;
            rowLengths[i] = v;
        }
    }

    const std::uint64_t f = std::clamp<std::uint64_t>(maxSide, 64, 8192);
    const std::uint64_t longest = std::max(width, height);
    // Rounded up so that the longer side fits: 5000 × 3000 with a limit of 1024 gives v = 5 and a
    // 1000 × 600 preview. A picture already within the limit gets v = 1.
    const std::uint32_t v = static_cast<std::uint32_t>((longest + f - 1) / f);
    const std::uint32_t outW = std::max<std::uint32_t>(1, width / v);
    const std::uint32_t outH = std::max<std::uint32_t>(1, height / v);
    PsdLayout layout{width, height, k, b, v, outW, outH, indexed, mode, compression == 1, in.offset()};
    if (!holdsPixelData(source, layout, rowLengths))
        return Status::Damaged;
    // Block sums fit 32 bits unless a block holds more than 4104 x 4104 samples.
    if (std::uint64_t(v) * v * 255 <= 0xFFFFFFFFu)
        return composite<std::uint32_t>(source, layout, rowLengths, palette, picture);
    // Reached only by extreme shrinking: 300000 down to 64 gives v = 4688.
    return composite<std::uint64_t>(source, layout, rowLengths, palette, picture);
}

} // namespace qx::extract
