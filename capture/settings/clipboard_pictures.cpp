#include "capture/settings/clipboard_pictures.h"

#include "capture/settings/outside_file.h"
#include "capture/settings/png_decoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace qx {

namespace {

// The reader's picture, a plain PNG at full size decoded by the fast decoder.
QImage decodeWithReader(const QByteArray& bytes, QImageReader& reader, qint64 pixelCap)
{
    if (reader.format() == "png" && !reader.scaledSize().isValid())
        if (std::optional<QImage> plain = png::decodePlainPng(bytes, pixelCap))
            return *std::move(plain);
    return readCheckedPicture(reader, pixelCap);
}

} // namespace

} // namespace qx

namespace qx::clipboard {

namespace {

constexpr std::uint32_t biBitfields = 3;

template <typename T> T readLe(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

} // namespace

QImage decodePicture(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > maxBlockBytes)
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    const QByteArray format = reader.format();
    if (format != "gif" && format != "jpeg" && format != "jpg" && format != "png" && format != "bmp")
        return {};
    // Pictures up to the pixel cap exceed the reader's default allocation limit.
    allowLargePictureAllocations();
    return decodeWithReader(bytes, reader, maxPicturePixels);
}

QImage decodeDib(const QByteArray& dib)
{
    if (dib.size() < 40)
        return {};
    const std::uint32_t headerSize = readLe<std::uint32_t>(dib, 0);
    const qint64 width = readLe<std::int32_t>(dib, 4);
    const qint64 height = readLe<std::int32_t>(dib, 8);
    const std::uint16_t bitCount = readLe<std::uint16_t>(dib, 14);
    const std::uint32_t compression = readLe<std::uint32_t>(dib, 16);
    const std::uint32_t colorsUsed = readLe<std::uint32_t>(dib, 32);
    const qint64 rows = std::abs(height);
    const qint64 size = dib.size();
    if (headerSize < 40 || headerSize > size || width <= 0 || height == 0 || width * rows > maxPicturePixels)
        return {};
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return {};

    // The palette can hold at most one entry per pixel value.
    qint64 colors = colorsUsed;
    if (colors == 0 && bitCount <= 8)
        colors = qint64(1) << bitCount;
    if (colors > (qint64(1) << bitCount))
        return {};
    qint64 pixelOffset = qint64(headerSize) + 4 * colors;
    if (compression == biBitfields) {
        const qint64 stride = ((width * bitCount + 31) / 32) * 4;
        if (headerSize == 40 || size - pixelOffset == rows * stride + 12)
            pixelOffset += 12;
    }
    if (pixelOffset > size)
        return {};

    QByteArray file(14, '\0');
    file[0] = 'B';
    file[1] = 'M';
    qToLittleEndian<std::uint32_t>(std::uint32_t(size + 14), file.data() + 2);
    qToLittleEndian<std::uint32_t>(std::uint32_t(pixelOffset + 14), file.data() + 10);
    file += dib;
    return QImage::fromData(file, "BMP");
}

} // namespace qx::clipboard

namespace qx {

void allowLargePictureAllocations()
{
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(2048); });
}

QImage readCheckedPicture(QImageReader& reader, qint64 pixelCap)
{
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty())
        return {};
    // Decoders hold the whole picture first, even when asked for a reduced size.
    if (qint64(declared.width()) * qint64(declared.height()) > pixelCap)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QImage readPictureFileChecked(const QString& path, const char* format, qint64 pixelCap, QSize expected, QSize scaled)
{
    const std::optional<QByteArray> bytes = readOutsideFile(path, clipboard::maxBlockBytes);
    if (!bytes || bytes->isEmpty())
        return {};
    allowLargePictureAllocations();
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    const QSize declared = reader.size();
    if (expected.isValid() && declared != expected)
        return {};
    if (scaled.isValid() && declared != scaled)
        reader.setScaledSize(scaled);
    return decodeWithReader(*bytes, reader, pixelCap);
}

QImage loadPicture(const QByteArray& bytes, int maxSide)
{
    if (bytes.isEmpty() || bytes.size() > clipboard::maxBlockBytes)
        return {};
    allowLargePictureAllocations();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return {};
    // The bound is square, so it is the same for the picture as stored and as shown.
    double scale = 1.0;
    if (maxSide >= 1)
        scale = std::min({1.0, double(maxSide) / full.width(), double(maxSide) / full.height()});
    const QSize reduced(std::max(1, int(std::floor(full.width() * scale + 0.5))),
        std::max(1, int(std::floor(full.height() * scale + 0.5))));
    // The PNG decoder averages a reduced picture down row by row as it
    // reads, several times slower than smoothing the whole one down after.
    const bool wholeFirst = reader.format() == "png";
    if (scale < 1.0 && !wholeFirst)
        reader.setScaledSize(reduced);
    QImage image = decodeWithReader(bytes, reader, clipboard::maxPicturePixels);
    if (scale < 1.0 && wholeFirst && !image.isNull())
        image = image.scaled(
            image.size() == full ? reduced : reduced.transposed(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // In place where the formats allow it: a copy of a picture this size costs a third of a second.
    if (!image.isNull())
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

QImage loadPictureFile(const QString& path, int maxSide)
{
    const std::optional<QByteArray> bytes = readOutsideFile(path, clipboard::maxBlockBytes);
    return bytes ? loadPicture(*bytes, maxSide) : QImage();
}

} // namespace qx
