/*
 * Writes small pictures into a scratch folder and judges the result from outside, by the error
 * text or number, the bytes on disk, the file mode and the names left behind. writePicture picks
 * its format from the suffix and answers with an empty string or a message; writeRawPicture puts a
 * 24-byte header before premultiplied rows and answers with a bool and a number. Both have to
 * leave an old target intact when they fail, so several cases look for its content or for
 * leftovers. The path helpers are checked apart from any writing.
 */
#include "capture/stores/picture_write.h"

#include "tests/capture/stores/scratch_folder.h"
#include "tests/support/small_disk.h"

#include <QImageReader>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace qx::capture;
using qx::capture::testing::ScratchFolder;

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

QImage halfTransparent()
{
    // One clear 8 x 8 block, so the JPEG's block there is plain white.
    QImage picture(16, 12, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 40, 10, 255));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    picture.setPixel(15, 0, qRgba(0, 0, 0, 128));
    return picture;
}

bool noTemporaryLeft(const ScratchFolder& folder)
{
    for (const QString& name : folder.entries()) {
        if (name.startsWith(QLatin1String(".quillet-save-")))
            return false;
    }
    return true;
}

quint32 field(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

} // namespace

TEST(PictureWrite, WritesTheFormatOfTheSuffix)
{
    ScratchFolder folder;
    // A suffix is matched without regard to case, and an unknown one or none at all falls back to
    // PNG, so shot.webp holds PNG bytes.
    const struct {
        const char* name;
        QByteArray magic;
    } cases[] = {
        {"shot.PNG", "\x89PNG"},
        {"shot.png", "\x89PNG"},
        {"shot", "\x89PNG"},
        {"shot.webp", "\x89PNG"},
        {"shot.Jpeg", "\xFF\xD8\xFF"},
        {"shot.jfif", "\xFF\xD8\xFF"},
        {"shot.dib", "BM"},
        {"shot.bmp", "BM"},
        {"shot.tif", "II*"},
        {"shot.TIFF", "II*"},
        {"shot.PDF", "%PDF-1.4"},
    };
    for (const auto& c : cases) {
        const QString path = folder.file(QString::fromLatin1(c.name));
        EXPECT_EQ(text(writePicture(halfTransparent(), path)), "") << c.name;
        EXPECT_TRUE(folder.read(QString::fromLatin1(c.name)).startsWith(c.magic)) << c.name;
        EXPECT_EQ(ScratchFolder::mode(path), 0600u) << c.name;
        if (!isPdfPath(path)) {
            QImageReader reader(path);
            // With the suffix as guide the reader could go for the wrong decoder for shot.webp, so
            // the content decides.
            reader.setDecideFormatFromContent(true);
            EXPECT_EQ(reader.read().size(), QSize(16, 12)) << c.name;
        }
    }
    EXPECT_TRUE(noTemporaryLeft(folder));
}

TEST(PictureWrite, JpegLiesOnWhiteWhileTiffKeepsAlpha)
{
    ScratchFolder folder;
    ASSERT_EQ(text(writePicture(halfTransparent(), folder.file("a.jpg"))), "");
    ASSERT_EQ(text(writePicture(halfTransparent(), folder.file("a.tiff"))), "");
    const QImage jpeg(folder.file("a.jpg"));
    EXPECT_FALSE(jpeg.hasAlphaChannel());
    // The source pixel is clear black: dropping its alpha would give grey 0, laying it on white
    // gives 255. JPEG is lossy, hence a bound and not an exact value.
    EXPECT_GT(qGray(jpeg.pixel(2, 2)), 250);
    const QImage tiff(folder.file("a.tiff"));
    ASSERT_TRUE(tiff.hasAlphaChannel());
    EXPECT_EQ(qAlpha(tiff.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(tiff.pixel(15, 0)), 128);
    EXPECT_EQ(tiff.pixel(15, 11), qRgba(200, 40, 10, 255));
}

TEST(PictureWrite, MissingFolderAndNullPictureCreateNothing)
{
    ScratchFolder folder;
    const QString missing = folder.file("missing/a.png");
    // Three different failures: a missing folder has its own reason and is not created, a null
    // picture gets the bare text, and a path of blanks is trimmed to nothing, which leaves the
    // message without a name.
    EXPECT_EQ(text(writePicture(halfTransparent(), missing)), text("无法保存到 " + missing + "（目录不存在）"));
    EXPECT_EQ(text(writePicture(QImage(), folder.file("a.png"))), text("无法保存到 " + folder.file("a.png")));
    EXPECT_EQ(text(writePicture(halfTransparent(), QStringLiteral("  "))), "无法保存到 ");
    EXPECT_TRUE(folder.entries().isEmpty());
}

TEST(PictureWrite, ReplacingKeepsTheModeAndRefusesReadOnlyTargets)
{
    ScratchFolder folder;
    const QString target = folder.file("old.png");
    folder.write("old.png", "old");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    // The blanks around the path are trimmed, and the replacement takes over 0640 from the old
    // file instead of the 0600 a new one gets.
    EXPECT_EQ(text(writePicture(halfTransparent(), QStringLiteral("  ") + target + QStringLiteral(" "))), "");
    EXPECT_EQ(ScratchFolder::mode(target), 0640u);
    EXPECT_EQ(QImage(target).size(), QSize(16, 12));

    const QString locked = folder.file("locked.png");
    folder.write("locked.png", "keep");
    // Renaming over a file needs write permission on the folder alone, so a read-only target is
    // refused only if its own mode is looked at.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0444), 0);
    EXPECT_EQ(
        text(writePicture(halfTransparent(), locked)), text("无法保存到 " + locked + "（文件只读或没有写入权限）"));
    EXPECT_EQ(folder.read("locked.png"), QByteArray("keep"));
    EXPECT_TRUE(noTemporaryLeft(folder));
}

TEST(PictureWrite, ErrorTextsByWin32Number)
{
    const QString path = QStringLiteral("/p/a.png");
    // The numbers 0 and 2 give the bare text. The missing-folder wording comes from none of these
    // numbers, so writePicture has to supply it by another way.
    const struct {
        unsigned code;
        const char* text;
    } cases[] = {
        {0, "无法保存到 /p/a.png"},
        {2, "无法保存到 /p/a.png"},
        {5, "无法保存到 /p/a.png（文件只读或没有写入权限）"},
        {19, "无法保存到 /p/a.png（文件只读或没有写入权限）"},
        {32, "无法保存到 /p/a.png（文件正被其他程序占用）"},
        {33, "无法保存到 /p/a.png（文件正被其他程序占用）"},
        {39, "无法保存到 /p/a.png（磁盘空间不足）"},
        {112, "无法保存到 /p/a.png（磁盘空间不足）"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(saveErrorText(path, c.code)), c.text) << c.code;
}

TEST(PictureWrite, RawPictureHasTheHeaderAndPremultipliedRows)
{
    ScratchFolder folder;
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 100, 50, 128));
    ASSERT_TRUE(writeRawPicture(folder.file("a.qimg"), picture));
    const QByteArray bytes = folder.read("a.qimg");
    // 24 bytes of header and 3 x 2 pixels of 4 bytes make 48; the field at 16 is the row length, 3
    // x 4 = 12.
    ASSERT_EQ(bytes.size(), 48);
    EXPECT_EQ(bytes.left(4), QByteArray("QIMG"));
    EXPECT_EQ(field(bytes, 4), 1u);
    EXPECT_EQ(field(bytes, 8), 3u);
    EXPECT_EQ(field(bytes, 12), 2u);
    EXPECT_EQ(field(bytes, 16), 12u);
    EXPECT_EQ(field(bytes, 20), 6u);
    // The source holds plain ARGB, the file premultiplied values: at alpha 128 the colour 200,
    // 100, 50 becomes 100, 50, 25.
    const QRgb premultiplied = qPremultiply(qRgba(200, 100, 50, 128));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(field(bytes, 24 + 4 * i), premultiplied) << i;
    EXPECT_EQ(ScratchFolder::mode(folder.file("a.qimg")), 0600u);
}

TEST(PictureWrite, RawPictureConvertsChunkByChunk)
{
    ScratchFolder folder;
    // A row of 1048577 pixels takes 4 194 308 bytes, just over 4 MiB, so the second size tries
    // very long rows where the first tries many short ones.
    const struct {
        int width;
        int height;
    } sizes[] = {{1920, 1200}, {1048577, 2}};
    for (const auto& size : sizes) {
        QImage picture(size.width, size.height, QImage::Format_RGB32);
        for (int y = 0; y < size.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < size.width; ++x)
                row[x] = qRgb(x & 255, y & 255, (x ^ y) & 255);
        }
        ASSERT_TRUE(writeRawPicture(folder.file("rgb.qimg"), picture));
        // QImage has converted this one beforehand, so its file is the reference for the
        // conversion the writer does on RGB32 rows.
        ASSERT_TRUE(
            writeRawPicture(folder.file("argb.qimg"), picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)));
        const QByteArray rgb = folder.read("rgb.qimg");
        EXPECT_EQ(rgb.size(), 24 + qint64(size.width) * size.height * 4);
        EXPECT_TRUE(rgb == folder.read("argb.qimg")) << size.width;
    }
}

TEST(PictureWrite, RawPictureFailureLeavesNothingAndSaysWhy)
{
    ScratchFolder folder;
    qx::testsupport::SmallDisk disk(folder.path().toStdString(), "64k");
    ASSERT_TRUE(disk.mounted());
    ASSERT_TRUE(disk.fill());
    const QImage picture(200, 100, QImage::Format_RGB32);
    struct Case {
        QString path;
        QImage picture;
        unsigned error;
    } cases[] = {
        {folder.file("null.qimg"), QImage(), 0},
        {folder.file("missing/a.qimg"), picture, 2},
        {folder.file("full.qimg"), picture, 112},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a writer that fails without setting the number is caught, even
        // where 0 is expected.
        unsigned error = 99;
        EXPECT_FALSE(writeRawPicture(c.path, c.picture, &error)) << c.path.toStdString();
        EXPECT_EQ(error, c.error) << c.path.toStdString();
    }
    disk.empty();
    EXPECT_TRUE(folder.entries().isEmpty()) << folder.entries().join(' ').toStdString();
}

// The picture appears under its name only whole: a write that fails leaves
// what stood there as it was, and what a desktop may hold at the name is
// replaced, never written into.
TEST(PictureWrite, RawPictureTakesItsNameOnlyWhole)
{
    ScratchFolder folder;
    // Three raw pictures need 240 072 bytes and the disk has 262 144, so after empty() the loop at
    // the end has room.
    qx::testsupport::SmallDisk disk(folder.path().toStdString(), "256k");
    ASSERT_TRUE(disk.mounted());
    const QByteArray earlier = "an earlier run's picture";
    folder.write("earlier.qimg", earlier);
    QImage picture(200, 100, QImage::Format_RGB32); // 80 024 bytes raw
    picture.fill(qRgb(10, 20, 30));
    ASSERT_TRUE(disk.fill());
    unsigned error = 0;
    EXPECT_FALSE(writeRawPicture(folder.file("earlier.qimg"), picture, &error));
    EXPECT_EQ(error, 112u);
    EXPECT_EQ(folder.read("earlier.qimg"), earlier);
    disk.empty();

    folder.write("own.txt", "the user's own words");
    // Opening a FIFO for writing waits for a reader, and writing through the link would overwrite
    // own.txt; putting a new file in place of the name avoids both.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.file("fifo.qimg")).constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(folder.file("own.txt")).constData(),
                  QFile::encodeName(folder.file("link.qimg")).constData()),
        0);
    for (const char* name : {"earlier.qimg", "fifo.qimg", "link.qimg"}) {
        ASSERT_TRUE(writeRawPicture(folder.file(QString::fromLatin1(name)), picture)) << name;
        EXPECT_EQ(folder.read(QString::fromLatin1(name)).size(), 24 + 200 * 100 * 4) << name;
        EXPECT_EQ(ScratchFolder::mode(folder.file(QString::fromLatin1(name))), 0600u) << name;
    }
    EXPECT_EQ(folder.read("own.txt"), QByteArray("the user's own words"));
    EXPECT_EQ(folder.entries(), (QStringList{"earlier.qimg", "fifo.qimg", "link.qimg", "own.txt"}));
}

TEST(PictureWrite, SuffixesAndKinds)
{
    // Only a dot after the last slash or backslash counts, and of several the last one. The case
    // is kept, so a comparison has to ignore it.
    const struct {
        const char* path;
        const char* suffix;
    } suffixes[]
        = {{"a/b.Png", "Png"}, {"a.b/c", ""}, {"a\\b.c\\d", ""}, {"a.", ""}, {"x.tar.gz", "gz"}, {".png", "png"}};
    for (const auto& c : suffixes)
        EXPECT_EQ(fileSuffixOf(QString::fromLatin1(c.path)).toString().toStdString(), c.suffix) << c.path;
    EXPECT_EQ(rasterKindOf(u"JPE"), RasterKind::Jpeg);
    EXPECT_EQ(rasterKindOf(u"tif"), RasterKind::Tiff);
    EXPECT_FALSE(rasterKindOf(u"pdf"));
    EXPECT_TRUE(isPdfPath(u"/a/b.PdF"));
    EXPECT_FALSE(isPdfPath(u"/a.pdf/b"));
}

TEST(PictureWrite, ElidedFileNames)
{
    // 28 leaves 23 characters beside the ellipsis and .png: 12 from the front, 11 from the end. At
    // 10 the long extension gets no such care, and the 9 characters are split 5 and 4. A limit of
    // 7 is too small to shorten to, so the name stays whole, and at 8 just the front is kept.
    const struct {
        const char* path;
        int max;
        const char* result;
    } cases[] = {
        {"/x/screenshot_2024_final_version.png", 28, "screenshot_2…nal_version.png"},
        {"a_very_long_file_name_without_any_extension", 28, "a_very_long_fi…any_extension"},
        {"/x/exactly_twenty_eight_cha.png", 28, "exactly_twenty_eight_cha.png"},
        {"short.png", 28, "short.png"},
        {"abcdefghijkl.png", 7, "abcdefghijkl.png"},
        {"abcdefghijkl.extension1", 10, "abcde…ion1"},
        {"abcdefghij.abcdefg", 8, "abcdefg…"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(elidedFileName(QString::fromUtf8(c.path), c.max)), c.result) << c.path;
}

TEST(PictureWrite, InsideFolderComparesWholeResolvedComponents)
{
    ScratchFolder folder;
    QDir(folder.path()).mkpath("A/deep");
    QDir(folder.path()).mkpath("AB");
    ASSERT_EQ(
        ::symlink(QFile::encodeName(folder.file("A")).constData(), QFile::encodeName(folder.file("link")).constData()),
        0);
    // AB begins with the letter of A but is another component, and a differs from A in case. Links
    // are resolved on both sides, also when the rest of the path does not exist yet, as with
    // A/new; a folder is not inside itself.
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"A/b.png", "A", true},
        {"A/deep/../b.png", "A/", true},
        {"AB/b.png", "A", false},
        {"a/b.png", "A", false},
        {"A", "A", false},
        {"link/b.png", "A", true},
        {"A/new/b.png", "link", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isInsideFolder(folder.file(QString::fromLatin1(c.path)), folder.file(QString::fromLatin1(c.folder))),
            c.inside)
            << c.path << " in " << c.folder;
    }
    EXPECT_FALSE(isInsideFolder(folder.file("A/b.png"), QString()));
}

TEST(PictureWrite, SaveTargets)
{
    ScratchFolder folder;
    const QString data = folder.file("root/host/quillet.capture.data");
    QDir().mkpath(data);
    QDir().mkpath(folder.file("x.png"));
    const QString outside = folder.file("Pictures/a.jpg");
    EXPECT_TRUE(checkSaveTarget(outside, data));
    EXPECT_TRUE(checkSaveTarget(outside, QString()));
    // pdf, webp and no suffix are refused here although writePicture accepts them, and x.png is
    // refused as a folder. With the data folder named quillet.capture.data, the tree two levels
    // above it is closed too, so even root/other is out.
    for (const char* name : {"Pictures/a.pdf", "Pictures/a.webp", "Pictures/a", "x.png",
             "root/host/quillet.capture.data/a.png", "root/host/a.png", "root/other/b.bmp"})
        EXPECT_FALSE(checkSaveTarget(folder.file(QString::fromLatin1(name)), data)) << name;
    // Under another data folder name root/other stays open, and the same path is accepted.
    EXPECT_TRUE(checkSaveTarget(folder.file("root/other/b.bmp"), folder.file("root/host/data")));
    EXPECT_FALSE(checkSaveTarget(QStringLiteral("   "), data));
}
