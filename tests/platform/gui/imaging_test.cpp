/*
 * Writes small pictures through writeImageFile into temporary directories, then checks the
 * returned error and what is left on disk. Successful files are loaded again and their mode is
 * read. The failing paths cover a missing directory, a null image, a dangling link and a FIFO.
 */
#include "qx/platform/imaging.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qx::platform;

TEST(Imaging, EveryContainerWritesAReadableOwnerOnlyFile)
{
    QTemporaryDir dir;
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    const struct {
        ImageContainer container;
        const char* name;
        const char* format;
    } cases[] = {{ImageContainer::Png, "a.x1", "png"}, {ImageContainer::Jpeg, "a.x2", "jpeg"},
        {ImageContainer::Bmp, "a.x3", "bmp"}, {ImageContainer::Tiff, "a.x4", "tiff"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(canWriteImage(c.container)) << c.format;
        // The suffixes .x1 to .x4 name no image format, so the container argument has to decide
        // the encoding.
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(writeImageFile(picture, path, c.container, 90), error::success) << c.format;
        const QImage back(path, c.format);
        // Only the size is compared, because JPEG does not keep pixels exactly.
        EXPECT_EQ(back.size(), picture.size()) << c.format;
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file-type bits, leaving read and write for the owner alone.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.format;
    }
}

TEST(Imaging, FileErrorsKeepTheirNumbers)
{
    QTemporaryDir dir;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    EXPECT_EQ(writeImageFile(picture, dir.filePath("missing/a.png"), ImageContainer::Png), error::fileNotFound);
    EXPECT_EQ(writeImageFile(QImage(), dir.filePath("a.png"), ImageContainer::Png), error::invalidParameter);
    ASSERT_EQ(::symlink("/nonexistent-target", QFile::encodeName(dir.filePath("link.png")).constData()), 0);
    EXPECT_EQ(writeImageFile(picture, dir.filePath("link.png"), ImageContainer::Png), error::cantResolveFilename);
}

// A FIFO in the file's place is refused at once, with or without a reader, and
// gets nothing written into it.
TEST(Imaging, AFifoInThePlaceOfTheFileIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = dir.filePath("a.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(writeImageFile(picture, path, ImageContainer::Png), error::accessDenied);
    const int reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // With a reader present, opening the FIFO for writing could succeed at once, so this refusal
    // cannot come from a missing reader.
    EXPECT_EQ(writeImageFile(picture, path, ImageContainer::Png), error::accessDenied);
    char byte = 0;
    // 0 means no writer is connected and -1 that nothing could be read; 1 would mean a byte got
    // through.
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}
