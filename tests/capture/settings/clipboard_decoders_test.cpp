/*
 * Feeds byte arrays built in memory, and files in temporary folders, to the picture, text and
 * drop-list decoders and checks what comes back. The helpers come in two kinds: encoded, filled
 * and jpegWithOrientation make real image files through Qt, while DibHeader, dibOf, append32 and
 * utf16 lay out raw little-endian bytes. A typical case starts from a well-formed input, then
 * patches a header field or cuts the end, and expects a null image or an empty list. No state is
 * shared between the tests.
 */
#include "capture/settings/clipboard_pictures.h"
#include "capture/settings/clipboard_text.h"
#include "capture/settings/drop_files.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Returns the complete image file as bytes. The format has to be named, because a buffer has no
// file suffix from which the writer could choose one.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// A JPEG with an EXIF block that names the orientation.
QByteArray jpegWithOrientation(const QImage& image, std::uint16_t orientation)
{
    QByteArray jpeg = encoded(image, "jpeg");
    // The length is passed explicitly because the literal contains NUL bytes, at the first of
    // which a plain C string would end.
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    // The orientation goes in low byte first, matching the little-endian "II" mark. With the six
    // zeros after it the block is 24 + 2 + 6 = 32 bytes long.
    exif.append(char(orientation & 0xff)).append(char(orientation >> 8)).append(QByteArray(6, '\0'));
    QByteArray segment("\xff\xe1", 2);
    // A JPEG segment length is big-endian and counts its own two bytes, so 32 bytes of EXIF are
    // announced as 34, bytes 0x00 0x22.
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    // Offset 2 is just behind the start-of-image marker, which has to stay first in the file.
    return jpeg.insert(2, segment);
}

// The fields the DIB tests vary. The defaults describe a 2 x 1 picture of 32-bit pixels behind a
// 40-byte header, so a test names only what differs.
struct DibHeader {
    std::uint32_t size = 40;
    std::int32_t width = 2;
    std::int32_t height = 1;
    std::uint16_t bitCount = 32;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
};

// Builds the header alone; masks, palette and pixels are appended by the caller. The size field is
// also the length of the array, so it must be at least 36 for the last write, at offset 32, to
// stay inside. Fields not written here stay zero.
QByteArray dibOf(const DibHeader& h)
{
    QByteArray dib(int(h.size), '\0');
    qToLittleEndian<std::uint32_t>(h.size, dib.data());
    qToLittleEndian<std::int32_t>(h.width, dib.data() + 4);
    qToLittleEndian<std::int32_t>(h.height, dib.data() + 8);
    qToLittleEndian<std::uint16_t>(1, dib.data() + 12);
    qToLittleEndian<std::uint16_t>(h.bitCount, dib.data() + 14);
    qToLittleEndian<std::uint32_t>(h.compression, dib.data() + 16);
    qToLittleEndian<std::uint32_t>(h.colorsUsed, dib.data() + 32);
    return dib;
}

void append32(QByteArray& bytes, std::uint32_t value)
{
    char word[4];
    qToLittleEndian(value, word);
    bytes.append(word, 4);
}

// Writes each code unit low byte first and adds no terminating NUL, so a test that wants one
// appends two zero bytes itself.
QByteArray utf16(std::u16string_view text)
{
    QByteArray bytes;
    for (char16_t c : text)
        bytes.append(char(c & 0xff)).append(char(c >> 8));
    return bytes;
}

} // namespace

TEST(ClipboardPictures, DecodesOnlyTheNamedFormatsWithinTheLimits)
{
    const QImage red = filled(3, 2, Qt::red);
    EXPECT_EQ(qx::clipboard::decodePicture(encoded(red, "png")).size(), QSize(3, 2));
    EXPECT_EQ(qx::clipboard::decodePicture(encoded(red, "bmp")).pixelColor(0, 0), QColor(Qt::red));
    // Two frames of one pixel, red then black: the first one is decoded.
    const QByteArray frame("!\xf9\x04\x00\x0a\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02", 20);
    // Every piece is given its length because the pieces contain NUL bytes. The two frames share
    // the same 20 leading bytes and differ only in the pixel data that follows.
    const QByteArray gif = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00", 19) + frame
        + QByteArray("\x44\x01\x00", 3) + frame + QByteArray("\x4c\x01\x00;", 4);
    const QImage first = qx::clipboard::decodePicture(gif);
    ASSERT_EQ(first.size(), QSize(1, 1));
    EXPECT_EQ(first.pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
    EXPECT_TRUE(qx::clipboard::decodePicture(encoded(red, "tiff")).isNull());
    EXPECT_TRUE(qx::clipboard::decodePicture(encoded(red, "webp")).isNull());
    EXPECT_TRUE(qx::clipboard::decodePicture(QByteArray()).isNull());
    EXPECT_TRUE(qx::clipboard::decodePicture("not a picture").isNull());
    // EXIF orientation 6 turns the picture a quarter clockwise.
    EXPECT_EQ(qx::clipboard::decodePicture(jpegWithOrientation(filled(40, 20, Qt::blue), 6)).size(), QSize(20, 40));

    // A BMP header that claims 20000 x 20000 pixels is refused before decoding.
    QByteArray huge = encoded(red, "bmp");
    // In a BMP file the DIB header follows a 14-byte file header, so width and height, at 4 and 8
    // in dibOf, are at 18 and 22 here. The rest still belongs to the 3 x 2 picture.
    qToLittleEndian<std::int32_t>(20000, huge.data() + 18);
    qToLittleEndian<std::int32_t>(20000, huge.data() + 22);
    EXPECT_TRUE(qx::clipboard::decodePicture(huge).isNull());
}

TEST(ClipboardPictures, DibMasksPaletteAndBounds)
{
    // 32-bit pixels red, green with three masks after a 40-byte header.
    QByteArray masked = dibOf({.compression = 3});
    // The first three words are the red, green and blue masks, the last two the pixels. 0x00FF0000
    // lies wholly under the first mask and gives red; 0x0000FF00 lies under the second and gives
    // green.
    for (std::uint32_t word : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00FF0000u, 0x0000FF00u})
        append32(masked, word);
    QImage image = qx::clipboard::decodeDib(masked);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
    EXPECT_EQ(image.pixelColor(1, 0).rgb(), QColor(Qt::green).rgb());

    // A 124-byte header holds its masks; 12 more bytes are skipped only when the length shows them.
    QByteArray v5 = dibOf({.size = 124, .height = -1, .compression = 3});
    // With a 124-byte header the masks are at offsets 40, 44 and 48, inside the header itself,
    // whereas the 40-byte case above has them behind it.
    qToLittleEndian<std::uint32_t>(0x00FF0000u, v5.data() + 40);
    qToLittleEndian<std::uint32_t>(0x0000FF00u, v5.data() + 44);
    qToLittleEndian<std::uint32_t>(0x000000FFu, v5.data() + 48);
    QByteArray plain = v5;
    // Two pixels directly behind the header make 124 + 8 = 132 bytes. Skipping 12 bytes here would
    // run past the end, so green must come from the first word.
    append32(plain, 0x0000FF00u);
    append32(plain, 0x000000FFu);
    EXPECT_EQ(qx::clipboard::decodeDib(plain).pixelColor(0, 0).rgb(), QColor(Qt::green).rgb());
    QByteArray padded = v5;
    // Three zero words, then blue and red, make 124 + 12 + 8 = 144 bytes. Reading straight after
    // the header would give a black first pixel instead of blue.
    for (std::uint32_t word : {0u, 0u, 0u, 0x000000FFu, 0x00FF0000u})
        append32(padded, word);
    EXPECT_EQ(qx::clipboard::decodeDib(padded).pixelColor(0, 0).rgb(), QColor(Qt::blue).rgb());

    // An 8-bit DIB without a colour count has 256 palette entries.
    QByteArray paletted = dibOf({.width = 4, .bitCount = 8});
    // Only entry 7 is yellow and the others are black. The palette takes 256 * 4 = 1024 bytes, so
    // the pixels are found only if all 256 entries are counted although the header says 0.
    for (int i = 0; i < 256; ++i)
        append32(paletted, i == 7 ? 0x00FFFF00u : 0u);
    // Four 8-bit pixels fill a row of exactly four bytes, so no row padding is needed.
    paletted.append("\x07\x07\x07\x07", 4);
    EXPECT_EQ(qx::clipboard::decodeDib(paletted).pixelColor(3, 0).rgb(), QColor(Qt::yellow).rgb());

    // One damaged DIB and the words that name it in a failure message.
    struct Broken {
        const char* what;
        QByteArray dib;
    };
    // One bit per pixel can select only two colours, so a count of 3 is impossible. The 64 bytes
    // added exceed the 12 of palette and 4 of pixel row, so the refusal cannot come from missing
    // data.
    QByteArray tooManyColors = dibOf({.bitCount = 1, .colorsUsed = 3});
    tooManyColors.append(64, '\0');
    // 200 palette entries would need 800 bytes, but only 16 follow the header.
    QByteArray paletteBeyond = dibOf({.bitCount = 8, .colorsUsed = 200});
    paletteBeyond.append(16, '\0');
    // The size field still says 124 after the array is cut to 60 bytes.
    QByteArray headerBeyond = dibOf({.size = 124});
    headerBeyond.truncate(60);
    // Each entry breaks a rule of its own. The header below 40 has its size byte changed to 0x20,
    // which is 32, while the array keeps 40 bytes. The magnitude of INT_MIN does not fit a 32-bit
    // signed integer, so that height cannot simply be negated to get the row count.
    const Broken broken[] = {
        {"short", QByteArray(39, '\0')},
        {"width 0", dibOf({.width = 0})},
        {"height 0", dibOf({.height = 0})},
        {"header below 40", dibOf({.size = 40}).replace(0, 1, "\x20")},
        {"header beyond the data", headerBeyond},
        {"more colours than pixel values", tooManyColors},
        {"palette beyond the data", paletteBeyond},
        {"bit count 7", dibOf({.bitCount = 7}) + QByteArray(8, '\0')},
        {"over 100 million pixels", dibOf({.width = 20000, .height = -20000})},
        {"height of INT_MIN", dibOf({.width = 1, .height = INT32_MIN})},
    };
    for (const Broken& c : broken)
        EXPECT_TRUE(qx::clipboard::decodeDib(c.dib).isNull()) << c.what;
}

TEST(ClipboardPictures, LoadsFilesTurnedAndBounded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("turned.jpg"));
    {
        // The inner scope closes the file, so the whole JPEG is on disk before it is loaded.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpegWithOrientation(filled(400, 300, Qt::darkGreen), 6));
    }
    // Scaled to 10 x 8 (7.5 rounds up), then turned.
    const QImage small = qx::loadPictureFile(path, 10);
    EXPECT_EQ(small.size(), QSize(8, 10));
    EXPECT_EQ(small.format(), QImage::Format_ARGB32_Premultiplied);
    // A bound of 0 means no scaling, and a bound above the longer side does not enlarge. Both give
    // the stored 400 x 300 turned to 300 x 400.
    EXPECT_EQ(qx::loadPictureFile(path, 0).size(), QSize(300, 400));
    EXPECT_EQ(qx::loadPictureFile(path, 1000).size(), QSize(300, 400));
    EXPECT_TRUE(qx::loadPictureFile(dir.filePath(QStringLiteral("missing.png")), 0).isNull());

    // A picture over the pixel limit that its decoder cannot shrink is not decoded.
    QByteArray huge = encoded(filled(2, 2, Qt::red), "bmp");
    qToLittleEndian<std::int32_t>(20000, huge.data() + 18);
    qToLittleEndian<std::int32_t>(20000, huge.data() + 22);
    const QString hugePath = dir.filePath(QStringLiteral("huge.bmp"));
    QFile hugeFile(hugePath);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    hugeFile.write(huge);
    // Closing flushes the patched header and pixels to disk before the loader opens the same path.
    hugeFile.close();
    EXPECT_TRUE(qx::loadPictureFile(hugePath, 0).isNull());
}

// Columns one pixel wide, black and white, read 2.5 times smaller: averaged
// down they are grey everywhere; picked out they would stay black and white.
TEST(ClipboardPictures, ReadsAFileAtAGivenSizeAveragedDownWithinTheLimits)
{
    QTemporaryDir dir;
    QImage pair(2, 1, QImage::Format_RGB32);
    pair.setPixel(0, 0, qRgb(0, 0, 0));
    pair.setPixel(1, 0, qRgb(255, 255, 255));
    QImage stripes(40, 20, QImage::Format_RGB32);
    // The two-pixel image is repeated as a texture over the whole area. The painter is a
    // temporary, so painting has ended by the semicolon and the image can be saved.
    QPainter(&stripes).fillRect(stripes.rect(), QBrush(pair));
    const QString path = dir.filePath(QStringLiteral("stripes.png"));
    ASSERT_TRUE(stripes.save(path));

    // Read at a size, and bounded as a pin's picture is.
    for (const QImage& small :
        {qx::readPictureFileChecked(path, "png", qx::clipboard::maxPicturePixels, QSize(), {16, 8}),
            qx::loadPictureFile(path, 16)}) {
        ASSERT_EQ(small.size(), QSize(16, 8));
        // Each target column covers 2.5 source columns, of which 1 or 1.5 are white. A plain
        // average is therefore 255 * 0.4 = 102 or 255 * 0.6 = 153, inside the accepted 64 to 191,
        // while a picked pixel would be 0 or 255.
        for (int x = 0; x < small.width(); ++x)
            for (int y = 0; y < small.height(); ++y)
                EXPECT_TRUE(qGreen(small.pixel(x, y)) > 63 && qGreen(small.pixel(x, y)) < 192) << x << "," << y;
    }

    // One checked read of the 40 x 20 file, always asked for at 16 x 8. The second row expects a
    // height of 21 and is refused. The third allows 799 pixels, one less than the stored 800, and
    // is refused although the 128 pixels of the result would fit.
    struct Case {
        const char* what;
        qint64 pixelCap;
        QSize expected;
        QSize result; // 0 x 0: no picture
    } cases[] = {
        {"the size as stored", qx::clipboard::maxPicturePixels, {40, 20}, {16, 8}},
        {"another stored size", qx::clipboard::maxPicturePixels, {40, 21}, {0, 0}},
        {"the limit is the stored size's", 799, {}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qx::readPictureFileChecked(path, "png", c.pixelCap, c.expected, {16, 8}).size(), c.result) << c.what;
    EXPECT_EQ(qx::readPictureFileChecked(path, "png").size(), QSize(40, 20));
}

TEST(ClipboardText, WindowsTextEncodings)
{
    using qx::clipboardtext::fromAnsi;
    using qx::clipboardtext::fromUtf16;
    using qx::clipboardtext::readText;
    // A CR LF pair becomes one LF in both readers, but a lone CR at the end is kept from UTF-16
    // and dropped from ANSI.
    EXPECT_EQ(fromUtf16(utf16(u"a\r\nb\r")), QStringLiteral("a\nb\r"));
    EXPECT_EQ(fromAnsi("a\r\nb\r"), QStringLiteral("a\nb"));
    EXPECT_EQ(fromUtf16(utf16(u"ab") + QByteArray(2, '\0') + utf16(u"cd")), QStringLiteral("ab"));
    EXPECT_EQ(fromUtf16(utf16(u"\u4e2d") + "x"), QStringLiteral("\u4e2d")); // odd last byte ignored
    EXPECT_EQ(fromAnsi(QByteArray("ok\0rest", 7)), QStringLiteral("ok"));
    // Wide bytes holding only a terminator count as no text, so the narrow text is taken. When
    // both have text, the wide one wins.
    EXPECT_EQ(readText(QByteArray(2, '\0'), "fallback"), QStringLiteral("fallback"));
    EXPECT_EQ(readText(utf16(u"wide"), "narrow"), QStringLiteral("wide"));
}

TEST(DropFiles, BlockRoundTripAndHostileBlocks)
{
    using qx::shell::dropFilesBlock;
    using qx::shell::filesOfDropBlock;
    const QStringList files{QStringLiteral("/tmp/a.png"), QStringLiteral("/tmp/\u56fe.jpg")};
    const QByteArray block = dropFilesBlock(files);
    // A 20-byte header, two names of 10 UTF-16 units each with its NUL, and one more NUL to end
    // the list: 20 + 22 + 22 + 2 = 66 bytes.
    EXPECT_EQ(block.size(), 20 + (10 + 1) * 2 + (10 + 1) * 2 + 2);
    // The first field is the offset of the names, and the one at 16 says that they are wide.
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(block.constData()), 20u);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(block.constData() + 16), 1u);
    EXPECT_EQ(filesOfDropBlock(block), files);
    EXPECT_TRUE(dropFilesBlock({}).isEmpty());
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(qx::shell::copyDropEffect().constData()), 1u);

    QByteArray narrow(20, '\0');
    // Only the names' offset is set. The wide flag at 16 stays zero, so the names are read as one
    // byte per character.
    narrow[0] = 20;
    narrow.append(QByteArray("/x\0/y\0\0", 7));
    EXPECT_EQ(filesOfDropBlock(narrow), (QStringList{QStringLiteral("/x"), QStringLiteral("/y")}));

    QByteArray beyond = block;
    // An offset of 66 in a block of 66 bytes points just past the last byte, and the offset 4
    // below points into the header. Neither can be where names start.
    qToLittleEndian<std::uint32_t>(std::uint32_t(block.size()), beyond.data());
    EXPECT_TRUE(filesOfDropBlock(beyond).isEmpty());
    QByteArray inside = block;
    qToLittleEndian<std::uint32_t>(4, inside.data());
    EXPECT_TRUE(filesOfDropBlock(inside).isEmpty());
    // A last name without its NUL is dropped; the names before it stay.
    EXPECT_EQ(filesOfDropBlock(block.left(block.size() - 6)), QStringList{files.front()});
    // Twelve bytes are less than the 20-byte header, so there are no complete fields to read.
    EXPECT_TRUE(filesOfDropBlock(block.left(12)).isEmpty());
}
