/*
 * Checks GIF export from its small rules up to whole files. The size rule, the pixel comparison
 * and the palette quantizer are called directly on hand-made values. The conversion tests share a
 * fixture that first records a one-second synthetic clip into a temporary directory, and the
 * exporter then reads that clip. Results are checked twice, in the returned `Result` and by
 * decoding the written file with Qt, so the two have to agree on the frame count.
 */
#include "capture/recording/gif_export.h"
#include "capture/recording/gif_palette.h"
#include "capture/recording/recording_engine.h"

#include "mp4_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qx::capture;

TEST(GifExport, FrameSizeKeepsTheLongerSideWithinTheLimit)
{
    struct Case {
        QSize size;
        int longest;
        QSize expected;
    };
    // 1280x720 under a limit of 960 shrinks by 0.75 to 960x540, while 800x600 already fits and is
    // not enlarged. The limit itself is bounded: 0 acts as 64 and 10000 as 4096. Odd sizes such as
    // 961x541 stay as they are.
    const Case cases[] = {
        {{1280, 720}, 960, {960, 540}},
        {{800, 600}, 960, {800, 600}},
        {{1280, 720}, 0, {64, 36}},
        {{8000, 4000}, 10000, {4096, 2048}},
        {{961, 541}, 4096, {961, 541}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GifExport::frameSize(c.size, c.longest), c.expected) << c.size.width() << " " << c.longest;
}

TEST(GifExport, PixelDifferenceRule)
{
    const QRgb base = qRgb(100, 100, 100);
    // Either test is enough: a single channel moved by 5 counts, although its sum is below the 6
    // that does not.
    EXPECT_TRUE(GifExport::differs(base, qRgb(103, 103, 103))); // sum 9
    EXPECT_FALSE(GifExport::differs(base, qRgb(102, 102, 102))); // sum 6
    EXPECT_TRUE(GifExport::differs(base, qRgb(105, 100, 100))); // one above 4
    EXPECT_FALSE(GifExport::differs(base, qRgba(100, 100, 100, 0))); // alpha ignored
}

TEST(GifPalette, FewColoursMapExactlyAndTransparencyGetsItsIndex)
{
    QImage picture(40, 10, QImage::Format_ARGB32);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(10, 20, 200), qRgb(250, 250, 250)};
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 10; ++y)
            picture.setPixel(x, y, colours[x / 10]);
    // This clear pixel lies in the first band, so the colour loop below starts at x = 1.
    picture.setPixel(0, 0, qRgba(0, 0, 0, 0));

    const IndexedPicture indexed = quantize(picture, true);
    ASSERT_GE(indexed.transparentIndex, 0);
    EXPECT_EQ(indexed.palette[static_cast<std::size_t>(indexed.transparentIndex)] >> 24, 0u);
    EXPECT_EQ(indexed.indices[0], indexed.transparentIndex);
    for (int x = 1; x < 40; ++x) {
        // Palette entries carry alpha in the top byte, which the mask removes before colours are
        // compared.
        const std::uint32_t got = indexed.palette[indexed.indices[static_cast<std::size_t>(x)]];
        EXPECT_EQ(got & 0xFFFFFF, colours[x / 10] & 0xFFFFFF) << x;
    }
    EXPECT_EQ(quantize(picture, false).transparentIndex, -1);
}

class GifConversion : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString video;

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can rely on `video`
        // existing.
        recording::Options o;
        o.region = QRect(0, 0, 160, 120);
        o.path = video = dir.filePath("clip.mp4");
        recording::Control control;
        ASSERT_TRUE(recording::recordSynthetic(o, 1000, control, {}).error.isEmpty());
    }
};

TEST_F(GifConversion, MakesALoopingGifOfTheAskedSizeAndRate)
{
    GifExport::Options options;
    options.path = dir.filePath("clip.gif");
    options.fps = 10;
    options.longest = 100;
    recording::Control control;
    int reports = 0;
    const recording::Result r
        = GifExport::write(video, options, control, [&](const recording::Progress&) { ++reports; });
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.path, options.path);
    EXPECT_EQ(r.percent, 100);
    EXPECT_GE(r.frames, 3); // frames the clip skipped on a busy machine are not there to take
    EXPECT_LE(r.frames, 11);
    EXPECT_EQ(reports, r.frames);

    QFile file(options.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("GIF89a"));
    EXPECT_NE(bytes.indexOf("NETSCAPE2.0"), -1);

    QImageReader reader(options.path);
    // 160x120 with its longer side cut to 100 scales by 0.625, giving 100x75.
    EXPECT_EQ(reader.size(), QSize(100, 75));
    int frames = 0;
    int total = 0;
    while (reader.canRead() && !reader.read().isNull()) {
        ++frames;
        total += reader.nextImageDelay();
    }
    EXPECT_EQ(frames, r.frames);
    EXPECT_NEAR(total, 1000, 150); // the delays add up to the clip's length
    // The names start with a dot, so without `QDir::Hidden` a leftover working file would go
    // unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QStringList{".quillet-gif-*"}, QDir::Files | QDir::Hidden).size(), 0);
    // Screen contents: the GIF is its owner's alone, as the MP4 it came from.
    EXPECT_EQ(fileMode(options.path), 0600);
}

TEST_F(GifConversion, ExistingTargetsAndBadInputsGiveTheirMessages)
{
    GifExport::Options options;
    options.path = dir.filePath("taken.gif");
    {
        // The inner block closes the file, so its bytes are on disk before the export looks at the
        // path.
        QFile taken(options.path);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("mine");
    }
    recording::Control control;
    recording::Result r = GifExport::write(video, options, control, {});
    EXPECT_EQ(r.error, QString::fromUtf8("文件已存在，请选择其他保存名称。"));
    QFile taken(options.path);
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), "mine");

    options.path = dir.filePath("fresh.gif");
    r = GifExport::write(dir.filePath("missing.mp4"), options, control, {});
    EXPECT_TRUE(r.error.startsWith(QString::fromUtf8("无法生成 GIF（错误 8007"))) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(options.path));

    // `discard` stays set in the shared control, so this case has to come last. A discarded export
    // is no error: it gives neither a message, a path nor a file.
    control.discard = 1;
    r = GifExport::write(video, options, control, {});
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_FALSE(QFile::exists(options.path));
}
