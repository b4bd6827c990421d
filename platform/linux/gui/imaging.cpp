/*
 * Encodes a picture into one of four container formats and stores the result in a regular file.
 * The same format name serves the support check and the encoder. The bytes are complete in memory
 * before the path is opened, so a failed encode leaves an existing file as it was.
 */
#include "qx/platform/imaging.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageWriter>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::platform {

namespace {

QByteArray formatName(ImageContainer container)
{
    switch (container) {
    case ImageContainer::Png:
        return "png";
    case ImageContainer::Jpeg:
        return "jpeg";
    case ImageContainer::Bmp:
        return "bmp";
    case ImageContainer::Tiff:
        return "tiff";
    }
    return {};
}

// A write may take fewer bytes than offered, so the loop goes on from the count so far: if 4096 of
// 10000 are taken, the next call offers 5904. A zero return is an error, since retrying it might
// not end.
ErrorCode writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? lastError() : error::writeFault;
        written += n;
    }
    return error::success;
}

} // namespace

bool canWriteImage(ImageContainer container)
{
    return QImageWriter::supportedImageFormats().contains(formatName(container));
}

ErrorCode writeImageFile(const QImage& picture, const QString& path, ImageContainer container, int quality)
{
    if (picture.isNull() || path.isEmpty())
        return error::invalidParameter;
    if (!canWriteImage(container))
        return error::notSupported;
    // Encoded in memory first, so the file's own errors keep their numbers.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, formatName(container));
        writer.setQuality(quality);
        if (!writer.write(picture))
            return error::genFailure;
    }
    const QByteArray native = QFile::encodeName(path);
    // Never waits on a FIFO, and writes only into a regular file.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == ENXIO ? error::accessDenied : lastError();
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return error::accessDenied;
    }
    ErrorCode code = writeAll(fd, bytes);
    // Closing can report a late write error, which counts unless writing has already failed.
    if (::close(fd) != 0 && code == error::success)
        code = lastError();
    return code;
}

} // namespace qx::platform
