/*
 * Checks the fast PNG decoder against libpng, reached through Qt's image reader, on pictures built
 * here byte by byte. A PngLayout describes a picture, pixelsFor fills it, encodePng filters,
 * compresses and wraps it, and expectSameImage compares both results. decodePlainPng has three
 * outcomes the tests keep apart: a picture, a null picture for a refusal, and no value for data
 * left to libpng. The last test compares the two row reconstruction paths with each other.
 */
#include "capture/settings/clipboard_pictures.h"
#include "capture/settings/png_decoder.h"
#include "capture/settings/png_unfilter.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtEndian>

#include <libdeflate.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using qx::png::decodePlainPng;

// A PNG written here rather than through libpng, so that each row's filter
// type is the one asked for: `filterOf(y)` for row y (0 None ... 4 Paeth).
struct PngLayout {
    int width = 1;
    int height = 1;
    bool alpha = false;
    std::function<int(int)> filterOf = [](int) { return 0; };
    int idatPiece = 8192; // IDAT payloads split at this many bytes
    // Like `colourType` and `interlace`, this changes the header and not the rows, which stay 3 or
    // 4 bytes a pixel in plain order. A case that changes the pixel size sets `declaredWidth` so
    // that a row keeps its byte count.
    int bitDepth = 8;
    int colourType = -1; // -1: 2 or 6 as `alpha` says
    int interlace = 0;
    QByteArray chunksBeforeData; // whole chunks, put after IHDR
    QByteArray chunksAfterData; // whole chunks, put before IEND
    int level = 6;
    int declaredWidth = 0; // 0: `width`; else the width IHDR names, for pixels of other sizes
};

// Writes length, type, payload and CRC, 12 bytes more than the payload. The length counts the
// payload alone, while the CRC covers type and payload but not the length.
void appendChunk(QByteArray& png, const char* type, const QByteArray& payload)
{
    char be[4];
    qToBigEndian<std::uint32_t>(std::uint32_t(payload.size()), be);
    png.append(be, 4);
    const QByteArray body = QByteArray(type, 4) + payload;
    png.append(body);
    qToBigEndian<std::uint32_t>(libdeflate_crc32(0, body.constData(), std::size_t(body.size())), be);
    png.append(be, 4);
}

QByteArray chunk(const char* type, const QByteArray& payload)
{
    QByteArray bytes;
    appendChunk(bytes, type, payload);
    return bytes;
}

QByteArray be32(std::uint32_t value)
{
    char be[4];
    qToBigEndian(value, be);
    return QByteArray(be, 4);
}

// Picks the neighbour nearest to a + b - c, with ties going to a, then b. The estimate cancels out
// of the distances: a = 10, b = 20, c = 12 gives 8, 2 and 6, so b is taken.
std::uint8_t paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return std::uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Seeded pixels: smooth gradients with noise, so every filter meets both
// small and wrapping differences.
std::vector<std::uint8_t> pixelsFor(const PngLayout& layout, quint32 seed)
{
    const int bpp = layout.alpha ? 4 : 3;
    std::vector<std::uint8_t> pixels(std::size_t(layout.width) * layout.height * bpp);
    QRandomGenerator random(seed);
    for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < layout.width; ++x)
            for (int k = 0; k < bpp; ++k) {
                // An odd seed gives noise of 0 to 255, an even one 0 to 8.
                const int noise = int(random.bounded(seed % 2 ? 256 : 9));
                // The sum wraps at 256: x = 200, k = 1, y = 0 without noise is 400, stored as 144.
                pixels[(std::size_t(y) * layout.width + x) * bpp + k] = std::uint8_t(x * (k + 1) + y * 3 + noise);
            }
    return pixels;
}

// Filters each row as its layout asks, compresses the rows as one zlib stream and cuts that into
// IDAT chunks. `pixels` must hold width × height × bytes a pixel, as pixelsFor makes it.
QByteArray encodePng(const PngLayout& layout, const std::vector<std::uint8_t>& pixels)
{
    const int bpp = layout.alpha ? 4 : 3;
    const std::size_t rowBytes = std::size_t(layout.width) * bpp;
    std::vector<std::uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * layout.height);
    // Stands in for the row above the first one, which the format takes as zeros.
    const std::vector<std::uint8_t> zeros(rowBytes);
    for (int y = 0; y < layout.height; ++y) {
        const std::uint8_t* row = pixels.data() + y * rowBytes;
        // Points into the raw pixels, not the filtered bytes, because a decoder predicts from rows
        // it has already restored.
        const std::uint8_t* up = y ? row - rowBytes : zeros.data();
        const int filter = layout.filterOf(y);
        filtered.push_back(std::uint8_t(filter));
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // The left neighbour is the same channel one pixel back, so the first `bpp` bytes have
            // none and use 0.
            const int a = i >= std::size_t(bpp) ? row[i - bpp] : 0;
            const int c = i >= std::size_t(bpp) ? up[i - bpp] : 0;
            // The sum for the average is made in int and so cannot wrap: 200 and 100 predict 150.
            // A filter number above 4 predicts 0 but is still written at the row's start, which is
            // how the unknown filter case is made.
            const int predicted = filter == 1 ? a
                : filter == 2                 ? up[i]
                : filter == 3                 ? (a + up[i]) / 2
                : filter == 4                 ? paeth(a, up[i], c)
                                              : 0;
            // Differences wrap to a byte: 140 less a predicted 150 is stored as 246, and adding
            // 150 modulo 256 gives 140 back.
            filtered.push_back(std::uint8_t(row[i] - predicted));
        }
    }
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(layout.level);
    // Room for the worst case first; the resize then cuts the buffer to the bytes really written,
    // so no padding reaches the IDAT chunks.
    QByteArray stream(qsizetype(libdeflate_zlib_compress_bound(compressor, filtered.size())), '\0');
    stream.resize(qsizetype(
        libdeflate_zlib_compress(compressor, filtered.data(), filtered.size(), stream.data(), stream.size())));
    libdeflate_free_compressor(compressor);

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header = be32(std::uint32_t(layout.declaredWidth ? layout.declaredWidth : layout.width))
        + be32(std::uint32_t(layout.height));
    header.append(char(layout.bitDepth))
        .append(char(layout.colourType >= 0 ? layout.colourType
                : layout.alpha              ? 6
                                            : 2))
        .append('\0')
        .append('\0')
        .append(char(layout.interlace));
    appendChunk(png, "IHDR", header);
    png.append(layout.chunksBeforeData);
    // The last piece may be shorter, as mid() stops at the end of the stream.
    for (qsizetype at = 0; at < stream.size(); at += layout.idatPiece)
        appendChunk(png, "IDAT", stream.mid(at, layout.idatPiece));
    png.append(layout.chunksAfterData);
    appendChunk(png, "IEND", {});
    return png;
}

// A complete zlib stream for the chunks that carry compressed data: iCCP, zTXt and iTXt.
QByteArray zlib(const QByteArray& data)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(6);
    QByteArray stream(qsizetype(libdeflate_zlib_compress_bound(compressor, std::size_t(data.size()))), '\0');
    stream.resize(qsizetype(libdeflate_zlib_compress(
        compressor, data.constData(), std::size_t(data.size()), stream.data(), std::size_t(stream.size()))));
    libdeflate_free_compressor(compressor);
    return stream;
}

// The reference result. It is a null image when the reader fails, which expectSameImage accepts if
// ours is null too.
QImage libpngImage(const QByteArray& png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

void expectSameImage(const QImage& ours, const QImage& theirs)
{
    // A fatal failure here leaves this helper alone, not the test that called it; a caller that
    // must stop wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(ours.isNull(), theirs.isNull());
    EXPECT_EQ(ours.format(), theirs.format());
    EXPECT_EQ(ours.size(), theirs.size());
    EXPECT_EQ(ours.dotsPerMeterX(), theirs.dotsPerMeterX());
    EXPECT_EQ(ours.dotsPerMeterY(), theirs.dotsPerMeterY());
    EXPECT_EQ(ours.colorSpace(), theirs.colorSpace());
    EXPECT_EQ(ours.textKeys(), theirs.textKeys());
    // QImage's comparison does not cover resolution, colour space or texts, hence the separate
    // checks above.
    EXPECT_TRUE(ours == theirs) << "the pixels differ";
}

class PngDecoder : public ::testing::Test {
protected:
    void SetUp() override { qx::allowLargePictureAllocations(); }
};

// Each filter alone, all of them mixed row by row, with and without alpha,
// at widths around the vector widths, one row and very wide rows.
TEST_F(PngDecoder, DecodesEveryFilterAndWidthAsLibpngDoes)
{
    struct Size {
        int width, height;
    };
    // With three or four bytes a pixel these give rows just below, at and above 32 bytes: 7 × 4 =
    // 28, 8 × 4 = 32 and 11 × 3 = 33.
    const std::vector<Size> sizes = {{1, 1}, {1, 9}, {2, 5}, {3, 4}, {5, 1}, {7, 7}, {8, 3}, {11, 6}, {16, 4}, {31, 5},
        {33, 3}, {100, 1}, {257, 9}, {200003, 2}};
    // The mixed formula gives 1, 4, 2, 0, 3 for rows 0 to 4, so five rows meet all five filters,
    // each after a different one.
    const std::vector<std::pair<const char*, std::function<int(int)>>> filters = {{"none", [](int) { return 0; }},
        {"sub", [](int) { return 1; }}, {"up", [](int) { return 2; }}, {"average", [](int) { return 3; }},
        {"paeth", [](int) { return 4; }}, {"mixed", [](int y) { return (y * 3 + 1) % 5; }}};
    quint32 seed = 1;
    for (const Size size : sizes)
        for (const auto& [name, filterOf] : filters)
            for (const bool alpha : {false, true}) {
                PngLayout layout;
                layout.width = size.width;
                layout.height = size.height;
                layout.alpha = alpha;
                layout.filterOf = filterOf;
                // Seven bytes a chunk cuts the stream at awkward places. The widest picture holds
                // up to 1.6 MB of pixels, which could mean over 200,000 such chunks, so it gets
                // large pieces.
                layout.idatPiece = size.width > 1000 ? 65536 : 7;
                // The seed grows before use, starting at 2, so slight and full noise take turns.
                const QByteArray png = encodePng(layout, pixelsFor(layout, ++seed));
                SCOPED_TRACE(testing::Message()
                    << size.width << "x" << size.height << " " << name << (alpha ? " with alpha" : " opaque"));
                const std::optional<QImage> ours = decodePlainPng(png, qx::clipboard::maxPicturePixels);
                ASSERT_TRUE(ours.has_value());
                ASSERT_FALSE(ours->isNull());
                expectSameImage(*ours, libpngImage(png));
            }
}

// What libpng writes through Qt, with its own filter choice and pHYs, and
// pictures the decoder leaves to libpng: the public decoder's result is
// libpng's in every case.
TEST_F(PngDecoder, PicturesHandedInDecodeAsLibpngDecodesThem)
{
    QImage photo(613, 97, QImage::Format_ARGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgba(x & 255, (y * 5) & 255, int(random.bounded(256)), (x + y) & 255));
    // The two resolutions differ so that swapped axes would show.
    photo.setDotsPerMeterX(5905);
    photo.setDotsPerMeterY(2834);
    const auto qtPng = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    PngLayout plain;
    plain.width = 40;
    plain.height = 30;
    plain.filterOf = [](int y) { return y % 5; };
    const auto withChunk = [&](PngLayout layout, const char* type, const QByteArray& payload) {
        layout.chunksBeforeData = chunk(type, payload);
        return encodePng(layout, pixelsFor(layout, 5));
    };
    const auto with = [&](auto change) {
        PngLayout layout = plain;
        change(layout);
        return encodePng(layout, pixelsFor(layout, 6));
    };
    // From the end come 12 bytes of IEND, 4 of CRC and 4 of the stream's checksum, so this flips a
    // bit in that checksum's first byte and the CRC no longer fits.
    QByteArray badCrc = encodePng(plain, pixelsFor(plain, 8));
    badCrc[badCrc.size() - 20] = char(badCrc[badCrc.size() - 20] ^ 0x40);
    QByteArray truncated = encodePng(plain, pixelsFor(plain, 9));
    // Takes off IEND, the CRC and the last 24 payload bytes. The IDAT still declares its full
    // length, so the IEND added next falls inside what it claims.
    truncated.chop(40);
    truncated.append(chunk("IEND", {}));
    QByteArray wrongAdler = encodePng(plain, pixelsFor(plain, 10));
    // The stream's checksum ends the last IDAT payload, before its CRC and IEND.
    wrongAdler[wrongAdler.size() - 12 - 4 - 1] = char(wrongAdler[wrongAdler.size() - 17] ^ 1);
    // With a fitting CRC the chunk passes its own check, and the wrong checksum inside the stream
    // is the one fault left to find.
    QByteArray rewrittenCrc = wrongAdler; // the IDAT's CRC made right again over the damaged stream
    {
        const qsizetype idatEnd = rewrittenCrc.size() - 12 - 4;
        qsizetype start = 8;
        qsizetype last = 0;
        // Steps from chunk to chunk, each 12 bytes plus its payload, starting after the 8-byte
        // signature. `last` ends on the final IDAT, as the step over it passes `idatEnd`.
        while (start < idatEnd) {
            last = start;
            start += 12 + qFromBigEndian<std::uint32_t>(rewrittenCrc.constData() + start);
        }
        const std::uint32_t length = qFromBigEndian<std::uint32_t>(rewrittenCrc.constData() + last);
        // Covers the 4 type bytes and the payload; the result goes right behind the payload, 8
        // bytes of length and type further on than `last`.
        qToBigEndian<std::uint32_t>(libdeflate_crc32(0, rewrittenCrc.constData() + last + 4, length + 4),
            rewrittenCrc.data() + last + 8 + length);
    }

    // The checks after the loop pick cases 0, 3 and 6 by position, so a new case belongs at the
    // end.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"Qt's own, opaque", qtPng(photo.convertToFormat(QImage::Format_RGB32))},
        {"Qt's own, with alpha", qtPng(photo)},
        {"a pHYs in inches", withChunk(plain, "pHYs", be32(3000) + be32(4000) + QByteArray(1, '\0'))},
        {"gamma", withChunk(plain, "gAMA", be32(45455))},
        {"sRGB", withChunk(plain, "sRGB", QByteArray(1, '\0'))},
        {"a text", withChunk(plain, "tEXt", QByteArray("Title\0pinned", 12))},
        {"a transparent colour", withChunk(plain, "tRNS", QByteArray(6, '\0'))},
        {"interlaced", with([](PngLayout& s) { s.interlace = 1; })},
        {"16-bit", with([](PngLayout& s) {
             s.bitDepth = 16;
             s.declaredWidth = 20;
         })}, // 120 bytes a row: 6 a pixel
        {"grey", with([](PngLayout& s) {
             s.colourType = 0;
             // One byte a pixel: 120 pixels fill the 40 × 3 bytes of a row.
             s.declaredWidth = 120;
         })},
        {"an unknown filter", with([](PngLayout& s) { s.filterOf = [](int y) { return y == 7 ? 5 : 1; }; })},
        {"a damaged CRC", badCrc},
        {"truncated rows", truncated},
        {"a wrong stream checksum", rewrittenCrc},
    };
    for (const auto& [name, png] : cases) {
        SCOPED_TRACE(name);
        expectSameImage(qx::clipboard::decodePicture(png), libpngImage(png));
        // loadPicture hands out premultiplied ARGB, so the reference is converted first; a null
        // reference stays null.
        expectSameImage(qx::loadPicture(png, 0), [&] {
            const QImage image = libpngImage(png);
            return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }());
    }
    // The loop cannot tell which decoder did the work, since falling back to libpng gives equal
    // pictures too. These lines ask the fast decoder directly.
    EXPECT_TRUE(decodePlainPng(cases[0].second, qx::clipboard::maxPicturePixels).has_value());
    EXPECT_TRUE(decodePlainPng(cases[3].second, qx::clipboard::maxPicturePixels).has_value()) << "gamma";
    EXPECT_FALSE(decodePlainPng(cases[6].second, qx::clipboard::maxPicturePixels).has_value()) << "tRNS is libpng's";
}

// Pictures other programs hand in carry colour, text, time and background
// chunks: every combination of them, on seeded sizes and filters, decodes
// on the fast road into what libpng gives through Qt's reader.
TEST_F(PngDecoder, AncillaryChunksDecodeAsLibpngDecodesThem)
{
    const QByteArray profile = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    ASSERT_FALSE(profile.isEmpty());
    const QString russian
        = QString::fromUtf8("\xd0\xa1\xd0\xbd\xd0\xb8\xd0\xbc\xd0\xbe\xd0\xba \xe6\x88\xaa\xe5\x9b\xbe");
    struct Extra {
        const char* name;
        QByteArray chunk;
        bool afterData = false;
    };
    // The explicit lengths keep the zero bytes inside the payloads: "Comment" and two zeros is 9.
    // Without a length the text would end at its first zero.
    const std::vector<Extra> extras = {
        {"sRGB", chunk("sRGB", QByteArray(1, '\1'))},
        {"iCCP", chunk("iCCP", QByteArray("Display P3\0\0", 12) + zlib(profile))},
        {"gAMA", chunk("gAMA", be32(45455))},
        {"cHRM",
            chunk("cHRM",
                be32(31270) + be32(32900) + be32(64000) + be32(33000) + be32(30000) + be32(60000) + be32(15000)
                    + be32(6000))},
        {"bKGD", chunk("bKGD", QByteArray("\0\x10\0\x20\0\x30", 6))},
        {"tEXt", chunk("tEXt", QByteArray("Title\0caf\xe9 pinned", 17))},
        {"zTXt", chunk("zTXt", QByteArray("Comment\0\0", 9) + zlib(QByteArray(3000, 'z')))},
        {"iTXt", chunk("iTXt", QByteArray("Description\0\1\0ru\0\0", 18) + zlib(russian.toUtf8()))},
        {"tIME", chunk("tIME", QByteArray("\x07\xea\x0c\x1c\x0a\x05\x00", 7))},
        {"tEXt after the data", chunk("tEXt", QByteArray("Author\0someone", 14)), true},
        {"tIME after the data", chunk("tIME", QByteArray("\x07\xea\x0c\x1c\x0a\x06\x00", 7)), true},
    };
    QRandomGenerator random(2026);
    bool sawColourSpace = false, sawTexts = false;
    // Each bit switches one extra on, so the 11 extras give 2047 non-empty combinations; mask 5,
    // bits 0 and 2, is sRGB with gAMA.
    for (quint32 mask = 1; mask < (1u << extras.size()); ++mask) {
        PngLayout layout;
        layout.width = 1 + int(random.bounded(70));
        layout.height = 1 + int(random.bounded(12));
        layout.alpha = random.bounded(2) == 1;
        const int filterSeed = int(random.bounded(5));
        layout.filterOf = [filterSeed](int y) { return (y + filterSeed) % 5; };
        layout.idatPiece = 1 + int(random.bounded(300));
        QString names;
        for (std::size_t i = 0; i < extras.size(); ++i)
            if (mask & (1u << i)) {
                (extras[i].afterData ? layout.chunksAfterData : layout.chunksBeforeData).append(extras[i].chunk);
                names += QString::fromLatin1(extras[i].name) + u' ';
            }
        // About half the pictures also get a resolution, which changes with the mask so that a
        // value left from another picture would not match.
        if (random.bounded(2))
            layout.chunksBeforeData.prepend(chunk("pHYs", be32(2835 + mask) + be32(3780) + QByteArray(1, '\1')));
        const QByteArray png = encodePng(layout, pixelsFor(layout, mask));
        SCOPED_TRACE(testing::Message() << names.toStdString() << layout.width << "x" << layout.height
                                        << (layout.alpha ? " with alpha" : " opaque"));
        const std::optional<QImage> ours = decodePlainPng(png, qx::clipboard::maxPicturePixels);
        ASSERT_TRUE(ours.has_value());
        const QImage theirs = libpngImage(png);
        // Stops at the first null mismatch, before the texts of the two pictures are read.
        ASSERT_NO_FATAL_FAILURE(expectSameImage(*ours, theirs));
        // The helper compares the keys alone, so the values are checked here.
        for (const QString& key : theirs.textKeys())
            EXPECT_EQ(ours->text(key), theirs.text(key)) << key.toStdString();
        sawColourSpace = sawColourSpace || theirs.colorSpace().isValid();
        sawTexts = sawTexts || !theirs.textKeys().isEmpty();
    }
    // If the reader reported no colour space or text at all, the comparisons above would pass on
    // empty values.
    EXPECT_TRUE(sawColourSpace && sawTexts) << "the fixtures carry what the reader reads";

    // Chunks libpng drops or reads its own way come out as it gives them.
    const std::vector<std::pair<const char*, QByteArray>> odd = {
        {"a profile that is no profile", chunk("iCCP", QByteArray("junk\0\0", 6) + zlib(QByteArray(600, 'j')))},
        {"an unknown rendering intent", chunk("sRGB", QByteArray(1, '\x09'))},
        {"a zero gamma", chunk("gAMA", be32(0))},
        {"a damaged compressed text", chunk("zTXt", QByteArray("Comment\0\0\x78\x9c\xff\xff", 13))},
        {"two texts of one key",
            chunk("tEXt", QByteArray("Title\0one", 9)) + chunk("tEXt", QByteArray("Title\0two", 9))},
    };
    for (const auto& [name, extra] : odd) {
        SCOPED_TRACE(name);
        PngLayout layout;
        layout.width = 9;
        layout.height = 4;
        layout.chunksBeforeData = extra;
        const QByteArray png = encodePng(layout, pixelsFor(layout, 12));
        const std::optional<QImage> ours = decodePlainPng(png, qx::clipboard::maxPicturePixels);
        // Odd as they are, these chunks must not send the picture to libpng.
        ASSERT_TRUE(ours.has_value());
        const QImage theirs = libpngImage(png);
        expectSameImage(*ours, theirs);
        for (const QString& key : theirs.textKeys())
            EXPECT_EQ(ours->text(key), theirs.text(key)) << key.toStdString();
    }
}

// What the fast road leaves to libpng, which then decodes it as it always has.
TEST_F(PngDecoder, ChunksOutOfPlaceOrUnknownAreLeftToLibpng)
{
    PngLayout plain;
    plain.width = 30;
    plain.height = 20;
    plain.filterOf = [](int y) { return y % 5; };
    const auto with = [&](const QByteArray& before, const QByteArray& after) {
        PngLayout layout = plain;
        layout.chunksBeforeData = before;
        layout.chunksAfterData = after;
        return encodePng(layout, pixelsFor(layout, 4));
    };
    QByteArray damagedText = chunk("tEXt", QByteArray("Title\0pinned", 12));
    // Byte 10 is the third payload byte, after 4 of length and 4 of type: "Title" becomes "TiXle"
    // under the old CRC.
    damagedText[10] = 'X';
    // The capital first letter of QXLY marks a chunk as critical, so a decoder that does not know
    // it may not skip it.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"sRGB after the data", with({}, chunk("sRGB", QByteArray(1, '\0')))},
        {"iCCP after the data", with({}, chunk("iCCP", QByteArray("p\0\0", 3) + zlib("x")))},
        {"an unknown critical chunk", with(chunk("QXLY", "data"), {})},
        {"a transparent colour", with(chunk("tRNS", QByteArray(6, '\0')), {})},
        {"a text with a damaged CRC", with(damagedText, {})},
        {"a text without a key", with(chunk("tEXt", QByteArray("\0value", 6)), {})},
    };
    for (const auto& [name, png] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decodePlainPng(png, qx::clipboard::maxPicturePixels).has_value());
        expectSameImage(qx::clipboard::decodePicture(png), libpngImage(png));
    }
}

// A header that declares more than its data can hold, or more than the
// caps, is refused before the rows or the picture are allocated.
TEST_F(PngDecoder, AHeaderLyingAboutItsSizeAllocatesNothing)
{
    PngLayout small;
    small.width = 16;
    small.height = 16;
    const QByteArray real = encodePng(small, pixelsFor(small, 3));
    const auto declaring = [&](std::uint32_t width, std::uint32_t height) {
        QByteArray png = real;
        // Keeps the five header bytes behind width and height, found after 8 bytes of signature, 8
        // of length and type and 8 of size.
        QByteArray header = be32(width) + be32(height) + real.mid(8 + 8 + 8, 5);
        // An IHDR chunk is always 25 bytes, 13 of payload and 12 around it. Building it anew gives
        // a fitting CRC, so the size is the one thing wrong.
        png.replace(8, 25, chunk("IHDR", header));
        return png;
    };
    // 99 megapixels from 300 bytes: no stream inflates so far.
    const QByteArray lying = declaring(11000, 9000);
    EXPECT_TRUE(libpngImage(lying).isNull());
    const std::optional<QImage> refused = decodePlainPng(lying, qx::clipboard::maxPicturePixels);
    // A value holding a null picture is a final refusal; no value would mean that libpng should
    // try.
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->isNull());
    ASSERT_TRUE(decodePlainPng(declaring(20000, 20000), qx::clipboard::maxPicturePixels).has_value());
    // 16 × 16 is 256 pixels, one above the cap given.
    EXPECT_TRUE(decodePlainPng(declaring(16, 16), 255)->isNull()) << "the caller's cap";
    EXPECT_FALSE(decodePlainPng(declaring(0, 16), 1000).has_value()) << "libpng's error";
    // Two million pixels are well under the cap passed in, so it is the width that rules this one
    // out.
    EXPECT_FALSE(decodePlainPng(declaring(2000000, 1), 100000000).has_value()) << "libpng's side limit";
}

// Both reconstruction paths agree on random filtered rows of every filter,
// rows of any width, three and four bytes a pixel.
TEST(PngUnfilter, ThePlainAndVectorPathsReconstructTheSameRows)
{
    // The vector path needs AVX2 instructions, so without them there is nothing to compare.
    if (qx::png::fastestUnfilterPath() != qx::png::UnfilterPath::Avx2)
        GTEST_SKIP() << "this processor has no AVX2";
    QRandomGenerator random(11);
    for (const int bpp : {3, 4})
        for (const std::size_t pixels : {1, 2, 5, 8, 11, 64, 333}) {
            const std::size_t rowBytes = pixels * bpp, rows = 43;
            std::vector<std::uint8_t> plain((rowBytes + 1) * rows);
            for (std::size_t y = 0; y < rows; ++y) {
                // Each row starts with its filter number; 43 rows give every filter at least eight
                // turns. The bytes behind it can be random, because restoring adds modulo 256 and
                // accepts any value.
                plain[y * (rowBytes + 1)] = std::uint8_t(y % 5);
                for (std::size_t i = 1; i <= rowBytes; ++i)
                    plain[y * (rowBytes + 1) + i] = std::uint8_t(random.bounded(256));
            }
            // unfilterRows works in place, so the copy has to be made before the first call.
            std::vector<std::uint8_t> vector = plain;
            ASSERT_TRUE(qx::png::unfilterRows(plain.data(), rows, rowBytes, bpp, qx::png::UnfilterPath::Plain));
            ASSERT_TRUE(qx::png::unfilterRows(vector.data(), rows, rowBytes, bpp, qx::png::UnfilterPath::Avx2));
            EXPECT_EQ(plain, vector) << bpp << " bytes a pixel, " << pixels << " pixels a row";
        }
}

} // namespace
