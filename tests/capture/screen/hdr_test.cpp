/*
 * Checks the HDR path from single numbers up to files on disk: half-float and sRGB conversion,
 * tone mapping to an 8-bit image, copying, cropping and merging edits, and writing a JPEG XR file.
 * Most tests build a small image with frame(), in linear values where 1.0 means 80 nits, so a
 * pixel's share of SDR white is its value times 80 / sdrWhite. The tone mapping and merge tests
 * compute expected values with the conversion functions, so when many tests fail, look at
 * HalfFloat and Srgb first.
 */
#include "capture/screen/hdr_file.h"
#include "capture/screen/hdr_pixels.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>

using namespace qx::capture;

namespace {

// One frame of half-float RGBA pixels; `value(x, y)` gives R, G, B.
template <typename F> HdrPixels frame(int w, int h, F value, double sdrWhite = 80)
{
    HdrPixels p;
    p.width = w;
    p.height = h;
    p.sdrWhite = sdrWhite;
    p.pixels.resize(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto [r, g, b] = value(x, y);
            // Rows are packed without padding, four halves to a pixel. The cast comes first so
            // that the product is computed in size_t rather than int.
            std::uint16_t* px = p.pixels.data() + (std::size_t(y) * w + x) * 4;
            px[0] = floatToHalf(r);
            px[1] = floatToHalf(g);
            px[2] = floatToHalf(b);
            // Alpha is the half for 1.0, fully opaque.
            px[3] = 0x3C00;
        }
    }
    return p;
}

// Linear light, not limited to 0..1. frame() unpacks the members by position, so their order
// matters.
struct Rgb {
    float r, g, b;
};

// The pitch is in bytes: four channels of two bytes make 8 per pixel.
QImage toneMap(const HdrPixels& p)
{
    return toneMapHdr(p.pixels.data(), p.width, p.height, p.width * 8, p.sdrWhite);
}

} // namespace

TEST(HalfFloat, ConversionsBothWays)
{
    const struct {
        float value;
        std::uint16_t half;
    } cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},
        {65520.0f, 0x7C00}, // rounds past the largest half
        {1e9f, 0x7C00},
        {-INFINITY, 0xFC00},
        {std::ldexp(1.0f, -24), 0x0001}, // smallest subnormal
        {std::ldexp(1.0f, -14), 0x0400}, // smallest normal
        {1.0f + std::ldexp(1.0f, -11), 0x3C00}, // a tie rounds to even
        {1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floatToHalf(c.value), c.half) << c.value;
        // Leaves out the rows that cannot come back unchanged: those that became infinity, and the
        // two ties. 1 + 2^-11 lies midway between 0x3C00 and 0x3C01 and goes to the even 0x3C00; 1
        // + 3 x 2^-11 lies between 0x3C01 and 0x3C02 and goes up to 0x3C02.
        const bool exact = (c.half & 0x7C00) != 0x7C00 && std::abs(c.value) < 65536
            && c.value != 1.0f + std::ldexp(1.0f, -11) && c.value != 1.0f + 3 * std::ldexp(1.0f, -11);
        if (exact) {
            EXPECT_EQ(halfToFloat(c.half), c.value) << c.value;
        }
    }
    // The mask drops the sign, which a NaN may carry either way.
    EXPECT_EQ(floatToHalf(NAN) & 0x7FFF, 0x7E00);
    EXPECT_TRUE(std::isnan(halfToFloat(0x7E00)));
    EXPECT_TRUE(std::isinf(halfToFloat(0x7C00)));
    EXPECT_EQ(halfToFloat(0x0001), std::ldexp(1.0f, -24));
    // The largest subnormal, one step below 0x0400, which is 1024 x 2^-24.
    EXPECT_EQ(halfToFloat(0x03FF), std::ldexp(1023.0f, -24));
}

TEST(Srgb, BothDirections)
{
    EXPECT_EQ(linearToSrgb8(0.0f), 0);
    EXPECT_EQ(linearToSrgb8(1.0f), 255);
    EXPECT_EQ(linearToSrgb8(2.0f), 255);
    EXPECT_EQ(linearToSrgb8(-1.0f), 0);
    EXPECT_EQ(linearToSrgb8(0.002f), 7); // the linear segment: 0.002 x 12.92 x 255
    EXPECT_EQ(linearToSrgb8(0.5f), 188);
    EXPECT_FLOAT_EQ(srgbToLinear(255), 1.0f);
    EXPECT_FLOAT_EQ(srgbToLinear(0), 0.0f);
    EXPECT_NEAR(srgbToLinear(128), 0.2158605f, 1e-6);
    // Every 8-bit value must survive the trip through linear light. The counter is an int because
    // a std::uint8_t would wrap at 255 and never end the loop.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(linearToSrgb8(srgbToLinear(std::uint8_t(v))), v);
}

TEST(ToneMapping, SdrFrameIsNotCompressed)
{
    // Peak at SDR white: plain sRGB encoding, 0.8 stays 0.8.
    const HdrPixels p = frame(2, 1, [](int x, int) { return x == 0 ? Rgb{1, 0.5f, 0} : Rgb{0.8f, 0.8f, 0.8f}; });
    const QImage out = toneMap(p);
    ASSERT_EQ(out.format(), QImage::Format_RGB32);
    EXPECT_EQ(out.pixel(0, 0), qRgb(255, linearToSrgb8(0.5f), 0));
    EXPECT_EQ(out.pixel(1, 0), qRgb(linearToSrgb8(0.8f), linearToSrgb8(0.8f), linearToSrgb8(0.8f)));
}

TEST(ToneMapping, EveryHalfUpToWhiteEncodesExactly)
{
    // Every half from 0 to 1.0 (0x3C00) in the red channel; the peak stays at white.
    std::vector<std::uint16_t> pixels;
    for (std::uint16_t h = 0; h <= 0x3C00; ++h)
        pixels.insert(pixels.end(), {h, 0, 0, 0x3C00});
    // A single row in which each pixel's x is also the bit pattern of its red half, which is why
    // the loop below can turn x straight back into the input. The last pixel is 1.0, so the peak
    // does not exceed white and nothing is compressed.
    const int w = int(pixels.size() / 4);
    const QImage out = toneMapHdr(pixels.data(), w, 1, w * 8, 80);
    for (int x = 0; x < w; ++x)
        ASSERT_EQ(qRed(out.pixel(x, 0)), linearToSrgb8(halfToFloat(std::uint16_t(x)))) << x;
}

TEST(ToneMapping, HighlightsCompressToThePeak)
{
    // 4 x SDR white at 320 nits white: c = 0.25, so the values are 1.0 and 4.0 of white.
    const HdrPixels p = frame(
        3, 1,
        [](int x, int) {
            return x == 0 ? Rgb{16, 8, 4} : x == 1 ? Rgb{3.2f, 3.2f, 3.2f} : Rgb{4, 2, 0};
        },
        320);
    const QImage out = toneMap(p);
    // The brightest pixel's largest channel becomes 255, its hue kept.
    EXPECT_EQ(qRed(out.pixel(0, 0)), 255);
    // Green was 2.0 of white against red's 4.0; scaling all channels by one factor keeps that
    // ratio, so it ends at 0.5.
    EXPECT_EQ(qGreen(out.pixel(0, 0)), linearToSrgb8(0.5f));
    // 0.8 of white is never changed by the compression.
    EXPECT_EQ(out.pixel(1, 0), qRgb(linearToSrgb8(0.8f), linearToSrgb8(0.8f), linearToSrgb8(0.8f)));
    // 1.0 with the peak at 4.0: x = 1, W = 16; x' = (1/256 + 1) / 2; m' = x' x 0.2 + 0.8.
    const float mapped = (1.0f / 256 + 1) * 0.5f * 0.2f + 0.8f;
    EXPECT_EQ(qRed(out.pixel(2, 0)), linearToSrgb8(mapped));
    // Green is half of red before and after, since the factor found for the largest channel
    // applies to all three.
    EXPECT_EQ(qGreen(out.pixel(2, 0)), linearToSrgb8(0.5f * mapped));
    EXPECT_EQ(qBlue(out.pixel(2, 0)), 0);
}

TEST(ToneMapping, WhiteBelowOneNitUsesOneAndBadInputIsNull)
{
    const HdrPixels p = frame(
        1, 1,
        [](int, int) {
            return Rgb{0.01f, 0.01f, 0.01f};
        },
        0.2);
    // With white raised from 0.2 to 1 nit, 0.01 x 80 gives 0.8. Using 0.2 as it stands would give
    // 4.0 of white, and the pixel would come out as 255.
    EXPECT_EQ(qRed(toneMap(p).pixel(0, 0)), linearToSrgb8(0.8f)); // c = 80
    EXPECT_TRUE(toneMapHdr(nullptr, 4, 4, 32, 80).isNull());
    EXPECT_TRUE(toneMapHdr(p.pixels.data(), 0, 1, 8, 80).isNull());
    // A row pitch wider than the row is honoured.
    std::vector<std::uint16_t> padded(16, 0);
    // Each 16-byte row holds one 8-byte pixel and 8 bytes of padding, so the second row starts at
    // half 8. Ignoring the pitch would read the zeros at half 4.
    padded[8] = padded[9] = padded[10] = 0x3C00;
    const QImage two = toneMapHdr(padded.data(), 1, 2, 16, 80);
    EXPECT_EQ(two.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(two.pixel(0, 1), qRgb(255, 255, 255));
}

TEST(HdrPixelsBlock, CopyCropAndMerge)
{
    const HdrPixels p = frame(
        4, 3,
        [](int x, int y) {
            return Rgb{float(x), float(y), 2};
        },
        200);
    const HdrPixels copy = copyHdrPixels(p.pixels.data(), 4, 3, 32, 200);
    EXPECT_EQ(copy.pixels, p.pixels);
    EXPECT_TRUE(copyHdrPixels(nullptr, 4, 3, 32, 80).isEmpty());

    const HdrPixels cut = p.cropped(QRect(1, 1, 3, 2));
    ASSERT_EQ(cut.width, 3);
    ASSERT_EQ(cut.height, 2);
    EXPECT_EQ(cut.sdrWhite, 200);
    EXPECT_EQ(halfToFloat(cut.pixels[0]), 1.0f);
    EXPECT_EQ(halfToFloat(cut.pixels[1]), 1.0f);
    // The last pixel of the cut, (2, 1), comes from (3, 2) in the source, whose red equals its x.
    EXPECT_EQ(halfToFloat(cut.pixels[(1 * 3 + 2) * 4]), 3.0f);
    EXPECT_TRUE(p.cropped(QRect(2, 1, 3, 2)).isEmpty()); // past the right edge: empty, not clipped
    EXPECT_TRUE(p.cropped(QRect()).isEmpty());

    HdrPixels merged = p;
    QImage before(4, 3, QImage::Format_RGB32);
    before.fill(qRgb(9, 9, 9));
    QImage after = before.copy();
    after.setPixel(2, 1, qRgb(255, 128, 0));
    merged.mergeEdits(before, after);
    const std::uint16_t* edited = merged.pixels.data() + (1 * 4 + 2) * 4;
    // Edited pixels go from 8-bit to linear and are then scaled so that 255 lands on SDR white:
    // 200 / 80 = 2.5.
    const float k = 200.0f / 80;
    EXPECT_EQ(edited[0], floatToHalf(1.0f * k));
    EXPECT_EQ(edited[1], floatToHalf(srgbToLinear(128) * k));
    EXPECT_EQ(edited[2], 0);
    EXPECT_EQ(edited[3], 0x3C00);
    for (std::size_t i = 0; i < p.pixels.size(); ++i) {
        // Four halves share a pixel, so i / 4 is the pixel index; only pixel 6, at (2, 1), may
        // differ.
        if (i / 4 != 1 * 4 + 2) {
            EXPECT_EQ(merged.pixels[i], p.pixels[i]) << i;
        }
    }
    // Images of different sizes cannot be compared pixel by pixel, so the merge must change
    // nothing.
    HdrPixels unchanged = p;
    unchanged.mergeEdits(before, after.copy(0, 0, 2, 2));
    EXPECT_EQ(unchanged.pixels, p.pixels);
}

// Each test gets its own fixture object and so its own folder, which QTemporaryDir removes at the
// end.
class HdrFile : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
};

TEST_F(HdrFile, WrittenFileDecodesBackLossless)
{
    const HdrPixels p = frame(37, 21, [](int x, int y) { return Rgb{x / 8.0f, y / 4.0f, float(x * y) / 50}; });
    const QString jxr = path("shot.jxr");
    ASSERT_TRUE(saveHdrFile(jxr, p));
    EXPECT_EQ(QFile::permissions(jxr) & (QFile::ReadGroup | QFile::ReadOther), 0);
    // Hidden files are listed too, so a leftover temporary file would show up here.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("shot.jxr")});

    const QString decoder = QStandardPaths::findExecutable(QStringLiteral("JxrDecApp"));
    ASSERT_FALSE(decoder.isEmpty()) << "JxrDecApp (libjxr-tools) is missing";
    const QString tif = path("back.tif");
    QProcess dec;
    dec.start(
        decoder, {QStringLiteral("-i"), jxr, QStringLiteral("-o"), tif, QStringLiteral("-c"), QStringLiteral("25")});
    ASSERT_TRUE(dec.waitForFinished(60000));
    ASSERT_EQ(dec.exitCode(), 0) << dec.readAllStandardOutput().toStdString();
    // The uncompressed TIFF ends with the 64-bit RGBA half pixels.
    QFile file(tif);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const qsizetype size = qsizetype(p.pixels.size() * 2);
    // Also keeps the offset below from pointing before the start of the buffer.
    ASSERT_GT(bytes.size(), size);
    EXPECT_EQ(std::memcmp(bytes.constData() + bytes.size() - size, p.pixels.data(), size), 0);
}

TEST_F(HdrFile, ExistingFileIsNeverReplaced)
{
    const QString jxr = path("shot.jxr");
    QFile other(jxr);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("unrelated");
    other.close();
    const HdrPixels p = frame(4, 4, [](int, int) { return Rgb{1, 1, 1}; });
    // The literal does not fit a signed 32-bit integer, so it is cast to compare with the signed
    // result code.
    EXPECT_EQ(writeJxr(jxr, p), std::int32_t(0x800700B7));
    EXPECT_FALSE(saveHdrFile(jxr, p));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("unrelated"));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(HdrFile, FailuresLeaveNoFileAndWarn)
{
    // Static because a Qt message handler is a plain function pointer, and the lambda can become
    // one only if it captures nothing. Clearing it matters when the test is repeated in one
    // process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
              if (type == QtWarningMsg)
                  warnings << m;
          });
    const HdrPixels p = frame(4, 4, [](int, int) { return Rgb{1, 1, 1}; });
    EXPECT_FALSE(saveHdrFile(path("empty.jxr"), HdrPixels()));
    EXPECT_FALSE(QFile::exists(path("empty.jxr")));
    EXPECT_FALSE(saveHdrFile(path("missing/shot.jxr"), p));
    // Exactly one warning is expected, so saving the empty image above must have failed silently.
    EXPECT_EQ(warnings,
        QStringList{QStringLiteral("Screen capture: no HDR file at %1 (0x80070003)").arg(path("missing/shot.jxr"))});
    // A folder without write access (root may write anywhere).
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("locked")));
    // The owner can still list and enter the folder, but not create files in it.
    QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner);
    if (!QFileInfo(path("locked")).isWritable()) {
        EXPECT_EQ(writeJxr(path("locked/shot.jxr"), p), std::int32_t(0x80070005));
        EXPECT_TRUE(QDir(path("locked")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    qInstallMessageHandler(previous);
    // Only files are listed, so the locked folder itself does not count.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}
