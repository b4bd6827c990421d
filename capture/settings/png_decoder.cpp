#include "capture/settings/png_decoder.h"

#include "capture/settings/png_unfilter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QStringList>
#include <QtEndian>

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace qx::png {

namespace {

constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// libpng's default limits on each side.
constexpr std::uint32_t sideLimit = 1000000;
// DEFLATE yields at most 258 bytes for two bits of input, so no valid
// stream inflates beyond this many bytes a byte (plus its fixed overhead).
constexpr qint64 inflateRatio = 1032;

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int pixelBytes = 0;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pixelsPerMeter;
};

// Ancillary chunks that change neither the pixels nor the rows' layout;
// what libpng and Qt make of them is read from a one-pixel copy of the
// picture carrying them. The colour chunks must come before the data.
constexpr const char* metadataTypes[] = {"sRGB", "iCCP", "gAMA", "cHRM", "bKGD", "tEXt", "zTXt", "iTXt", "tIME"};
constexpr const char* beforeDataTypes[] = {"sRGB", "iCCP", "gAMA", "cHRM", "bKGD"};
// Past this many the picture is left to libpng, whose chunk cache stops
// keeping texts at about as many.
constexpr int metadataChunkLimit = 1000;

std::uint32_t be32(const char* at)
{
    return qFromBigEndian<std::uint32_t>(at);
}

bool isType(const char* at, const char* type)
{
    return std::memcmp(at, type, 4) == 0;
}

template <std::size_t N> bool isOneOf(const char* type, const char* const (&types)[N])
{
    return std::any_of(std::begin(types), std::end(types), [&](const char* t) { return isType(type, t); });
}

void appendChunk(QByteArray& png, const char* type, const char* payload, std::uint32_t length)
{
    char be[4];
    qToBigEndian<std::uint32_t>(length, be);
    png.append(be, 4).append(type, 4).append(payload, length);
    std::uint32_t crc = libdeflate_crc32(0, type, 4);
    crc = libdeflate_crc32(crc, payload, length);
    qToBigEndian<std::uint32_t>(crc, be);
    png.append(be, 4);
}

// The picture's metadata as Qt's reader over libpng gives it: a 1x1
// picture of the same pixel layout with the same ancillary chunks, on the
// same side of the data, decoded by that reader. Null when it fails.
QImage readMetadata(int colourType, const QByteArray& beforeData, const QByteArray& afterData)
{
    QByteArray png(reinterpret_cast<const char*>(signature), 8);
    const char header[13] = {0, 0, 0, 1, 0, 0, 0, 1, 8, char(colourType), 0, 0, 0};
    appendChunk(png, "IHDR", header, 13);
    png.append(beforeData);
    // zlib of one row: filter None, then one zero pixel.
    const std::uint8_t row[5] = {};
    const std::size_t rowBytes = colourType == 2 ? 4 : 5;
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
    if (!compressor)
        return {};
    QByteArray stream(qsizetype(libdeflate_zlib_compress_bound(compressor, rowBytes)), '\0');
    stream.resize(
        qsizetype(libdeflate_zlib_compress(compressor, row, rowBytes, stream.data(), std::size_t(stream.size()))));
    libdeflate_free_compressor(compressor);
    if (stream.isEmpty())
        return {};
    appendChunk(png, "IDAT", stream.constData(), std::uint32_t(stream.size()));
    png.append(afterData);
    appendChunk(png, "IEND", "", 0);
    QBuffer buffer(&png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// Pixel conversion of rows [first, last): RGB to 0xffRRGGBB, RGBA to 0xAARRGGBB.
void convertRows(const std::uint8_t* rows, std::size_t rowBytes, int pixelBytes, QImage& image, int first, int last)
{
    const int width = image.width();
    for (int y = first; y < last; ++y) {
        const std::uint8_t* in = rows + std::size_t(y) * (rowBytes + 1) + 1;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (pixelBytes == 3) {
            for (int x = 0; x < width; ++x, in += 3)
                out[x] = qRgb(in[0], in[1], in[2]);
        } else {
            for (int x = 0; x < width; ++x, in += 4)
                out[x] = qRgba(in[0], in[1], in[2], in[3]);
        }
    }
}

void convertInBands(const std::uint8_t* rows, std::size_t rowBytes, int pixelBytes, QImage& image)
{
    constexpr int rowsPerBand = 64;
    const int height = image.height();
    const int bands = int(std::clamp<qint64>(
        std::min<qint64>(std::thread::hardware_concurrency(), 8), 1, (height + rowsPerBand - 1) / rowsPerBand));
    std::vector<std::thread> workers;
    for (int band = 1; band < bands; ++band)
        workers.emplace_back([&, band] {
            convertRows(rows, rowBytes, pixelBytes, image, int(qint64(height) * band / bands),
                int(qint64(height) * (band + 1) / bands));
        });
    convertRows(rows, rowBytes, pixelBytes, image, 0, int(qint64(height) / bands));
    for (std::thread& worker : workers)
        worker.join();
}

// The inflated rows, mapped whole in huge pages where the system grants
// them: the inflate would otherwise fault in a few hundred megabytes 4 KiB
// at a time.
class FilteredRows {
public:
    explicit FilteredRows(std::size_t size)
        : size_(size)
    {
        void* at = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (at == MAP_FAILED)
            return;
        data_ = static_cast<std::uint8_t*>(at);
        ::madvise(at, size, MADV_HUGEPAGE);
    }
    ~FilteredRows()
    {
        if (data_)
            ::munmap(data_, size_);
    }
    FilteredRows(const FilteredRows&) = delete;
    FilteredRows& operator=(const FilteredRows&) = delete;
    std::uint8_t* data() const { return data_; }

private:
    std::size_t size_;
    std::uint8_t* data_ = nullptr;
};

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

} // namespace

std::optional<QImage> decodePlainPng(const QByteArray& bytes, qint64 pixelCap)
{
    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    if (size < 8 + 25 || std::memcmp(data, signature, 8) != 0)
        return std::nullopt;

    // The chunks, each checked against its CRC; the IDAT payloads in order.
    Header header;
    std::vector<std::pair<const char*, std::uint32_t>> idat;
    qint64 idatBytes = 0;
    bool ended = false;
    bool idatClosed = false;
    QByteArray metadataBefore, metadataAfter;
    int metadataChunks = 0;
    for (qint64 at = 8; !ended;) {
        if (size - at < 12)
            return std::nullopt;
        const std::uint32_t length = be32(data + at);
        const char* type = data + at + 4;
        if (length > 0x7fffffff || qint64(length) > size - at - 12)
            return std::nullopt;
        const char* payload = type + 4;
        const std::uint32_t crc = libdeflate_crc32(0, type, std::size_t(length) + 4);
        if (crc != be32(payload + length))
            return std::nullopt;
        const bool first = at == 8;
        if (first != isType(type, "IHDR"))
            return std::nullopt;
        if (first) {
            if (length != 13)
                return std::nullopt;
            header.width = be32(payload);
            header.height = be32(payload + 4);
            const auto depth = std::uint8_t(payload[8]), colour = std::uint8_t(payload[9]);
            if (depth != 8 || (colour != 2 && colour != 6) || payload[10] != 0 || payload[11] != 0 || payload[12] != 0)
                return std::nullopt;
            header.pixelBytes = colour == 2 ? 3 : 4;
            if (header.width == 0 || header.height == 0 || header.width > sideLimit || header.height > sideLimit)
                return std::nullopt;
        } else if (isType(type, "IDAT")) {
            if (idatClosed)
                return std::nullopt;
            idat.emplace_back(payload, length);
            idatBytes += length;
        } else if (isType(type, "pHYs")) {
            if (length != 9 || header.pixelsPerMeter || !idat.empty())
                return std::nullopt;
            if (payload[8] == 1)
                header.pixelsPerMeter = {be32(payload), be32(payload + 4)};
        } else if (isType(type, "IEND")) {
            ended = true;
        } else if (isOneOf(type, metadataTypes)) {
            if (++metadataChunks > metadataChunkLimit || (!idat.empty() && isOneOf(type, beforeDataTypes)))
                return std::nullopt;
            // Copied whole: its CRC was checked above.
            (idat.empty() ? metadataBefore : metadataAfter).append(data + at, qsizetype(length) + 12);
        } else {
            return std::nullopt;
        }
        idatClosed = !idat.empty() && !isType(type, "IDAT");
        at += qint64(length) + 12;
    }
    if (idat.empty())
        return std::nullopt;

    // Every refusal before anything is allocated, as the reader refuses.
    const qint64 pixels = qint64(header.width) * header.height;
    if (pixels > pixelCap)
        return QImage();
    const qint64 limitMb = QImageReader::allocationLimit();
    if (limitMb > 0 && pixels * 4 > (limitMb << 20))
        return QImage();
    const std::size_t rowBytes = std::size_t(header.width) * std::size_t(header.pixelBytes);
    const qint64 filteredBytes = qint64(header.height) * qint64(rowBytes + 1);
    if (filteredBytes > idatBytes * inflateRatio + inflateRatio)
        return QImage();
    QImage metadata;
    if (metadataChunks > 0) {
        metadata = readMetadata(header.pixelBytes == 3 ? 2 : 6, metadataBefore, metadataAfter);
        // An empty key's own text cannot be told from all texts joined.
        if (metadata.isNull() || metadata.textKeys().contains(QString()))
            return std::nullopt;
    }

    // One contiguous stream: the payloads joined when there are several.
    QByteArray joined;
    const char* stream = idat.front().first;
    if (idat.size() > 1) {
        joined.resize(idatBytes);
        char* to = joined.data();
        for (const auto& [from, length] : idat) {
            std::memcpy(to, from, length);
            to += length;
        }
        stream = joined.constData();
    }

    const FilteredRows filteredRows{std::size_t(filteredBytes)};
    std::uint8_t* const filtered = filteredRows.data();
    const std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
    if (!filtered || !inflater)
        return QImage();
    // Checks the stream's Adler-32 too; the rows must fill the picture exactly.
    if (libdeflate_zlib_decompress(
            inflater.get(), stream, std::size_t(idatBytes), filtered, std::size_t(filteredBytes), nullptr)
        != LIBDEFLATE_SUCCESS)
        return std::nullopt;
    joined = QByteArray();
    if (!unfilterRows(filtered, header.height, rowBytes, header.pixelBytes, fastestUnfilterPath()))
        return std::nullopt;

    QImage image(
        int(header.width), int(header.height), header.pixelBytes == 3 ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    if (image.isNull())
        return QImage();
    convertInBands(filtered, rowBytes, header.pixelBytes, image);
    if (header.pixelsPerMeter) {
        if (header.pixelsPerMeter->first != 0)
            image.setDotsPerMeterX(int(header.pixelsPerMeter->first));
        if (header.pixelsPerMeter->second != 0)
            image.setDotsPerMeterY(int(header.pixelsPerMeter->second));
    }
    if (!metadata.isNull()) {
        image.setColorSpace(metadata.colorSpace());
        const QStringList keys = metadata.textKeys();
        for (const QString& key : keys)
            image.setText(key, metadata.text(key));
    }
    return image;
}

} // namespace qx::png
