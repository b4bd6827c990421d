/*
 * Both writers follow one pattern: fill a temporary file, move it over the target once it is
 * whole, and remove it on failure. writePicture picks the PDF or a raster encoder by suffix and
 * turns error codes into text through saveErrorText; writeRawPicture streams a header and rows
 * into a descriptor and passes the code on. Low-level failures travel in errno, which is cleared
 * before the work and must be read before another call can change it. The suffix and folder
 * helpers also decide in checkSaveTarget whether a source may be overwritten.
 */
#include "capture/stores/picture_write.h"

#include "capture/stores/pdf_writer.h"
#include "capture/stores/store_paths.h"
#include "qx/platform/errors.h"
#include "qx/platform/files.h"
#include "qx/platform/imaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QUuid>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace qx::capture {

namespace {

namespace pf = qx::platform;

struct Text {
    Q_DECLARE_TR_FUNCTIONS(qx::capture::PictureWrite)
};

std::string native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The widest row whose four bytes a pixel still fit a signed 32-bit stride: 0x1FFFFFFF x 4 =
// 2147483644.
constexpr quint32 maxRawWidth = 0x1FFFFFFF;
constexpr qint64 rawChunkBytes = 4194304;

// A short write that sets no errno is a write fault.
bool writeAll(int fd, const uchar* bytes, qint64 size)
{
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, std::size_t(size - written));
        // An interrupted call wrote nothing and is repeated; a partial write just moves the start
        // forward.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

// Needs a picture that is not null, since a width of 0 would make the stride a zero divisor. At
// 1920 x 1080 the stride is 7680, so a chunk holds 546 rows and the second one the remaining 534.
bool writeRawRows(int fd, const QImage& picture)
{
    const qint64 stride = qint64(picture.width()) * 4;
    // A row wider than a whole chunk still goes out, one row at a time.
    const int rowsPerChunk = int(std::max<qint64>(1, rawChunkBytes / stride));
    const bool packed = picture.bytesPerLine() == stride;
    // Pixels already in the target format with no padding between rows are written straight from
    // the picture, without a copy.
    const bool ready = packed && picture.format() == QImage::Format_ARGB32_Premultiplied;
    const bool oneChunk = rowsPerChunk >= picture.height();
    for (int top = 0; top < picture.height(); top += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, picture.height() - top);
        if (ready) {
            if (!writeAll(fd, picture.constScanLine(top), rows * stride))
                return false;
            continue;
        }
        // Only one chunk is converted at a time; a packed picture of one chunk converts whole.
        const QImage source = oneChunk && packed ? picture : picture.copy(0, top, picture.width(), rows);
        // A picture already in this format comes back as it is, padding included. That is why a
        // padded one is copied first: the write below takes the rows as lying end to end.
        const QImage converted = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (converted.isNull() || !writeAll(fd, converted.constBits(), rows * stride))
            return false;
    }
    return true;
}

// The pixels a raster encoder gets: TIFF keeps alpha, the others lie on white.
QImage preparedPixels(const QImage& picture, RasterKind kind)
{
    if (kind == RasterKind::Tiff && picture.hasAlphaChannel())
        return picture.convertToFormat(QImage::Format_ARGB32);
    QImage opaque;
    if (picture.hasAlphaChannel()) {
        opaque = QImage(picture.size(), QImage::Format_RGB32);
        if (opaque.isNull())
            return {};
        // A new QImage has undefined contents, so white must be laid down before the picture is
        // blended onto it.
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, picture);
    } else {
        opaque = picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    }
    // A failed conversion also yields a null image, which rasterWrite reports as a general
    // failure.
    return opaque.isNull() ? QImage() : opaque.convertToFormat(QImage::Format_BGR888);
}

pf::ImageContainer containerOf(RasterKind kind)
{
    switch (kind) {
    case RasterKind::Png:
        return pf::ImageContainer::Png;
    case RasterKind::Jpeg:
        return pf::ImageContainer::Jpeg;
    case RasterKind::Bmp:
        return pf::ImageContainer::Bmp;
    case RasterKind::Tiff:
        return pf::ImageContainer::Tiff;
    }
    return pf::ImageContainer::Png;
}

pf::ErrorCode rasterWrite(const QImage& picture, const QString& path, RasterKind kind)
{
    // PNG skips the preparation and so keeps its alpha.
    if (kind == RasterKind::Png)
        return pf::writeImageFile(picture, path, pf::ImageContainer::Png);
    const QImage pixels = preparedPixels(picture, kind);
    if (pixels.isNull())
        return pf::error::genFailure;
    return pf::writeImageFile(pixels, path, containerOf(kind), kind == RasterKind::Jpeg ? 92 : -1);
}

// Creates the temporary file exclusively, owner-only, before a writer fills it.
pf::ErrorCode createExclusive(const QString& path)
{
    // O_EXCL makes an existing name, even a symlink, an error. The descriptor is closed at once
    // because the writers open the file again by its path.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return pf::lastError();
    ::close(fd);
    return pf::error::success;
}

} // namespace

// Codes that mean the same to the user share a text. Any other, including 0 for a failure without
// a code, names only the path.
QString saveErrorText(const QString& path, unsigned win32Error)
{
    const QString shown = QDir::toNativeSeparators(path.trimmed());
    switch (win32Error) {
    case 3:
        return Text::tr("无法保存到 %1（目录不存在）").arg(shown);
    case 5:
    case 19:
        return Text::tr("无法保存到 %1（文件只读或没有写入权限）").arg(shown);
    case 32:
    case 33:
        return Text::tr("无法保存到 %1（文件正被其他程序占用）").arg(shown);
    case 39:
    case 112:
        return Text::tr("无法保存到 %1（磁盘空间不足）").arg(shown);
    default:
        return Text::tr("无法保存到 %1").arg(shown);
    }
}

QStringView fileSuffixOf(QStringView path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Both slashes count as separators, so the dot in "a.b/c" belongs to a folder and gives no
    // suffix. The result is a view into the caller's text and must not outlive it.
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (dot < 0 || dot < separator || dot + 1 >= path.size())
        return {};
    return path.mid(dot + 1);
}

std::optional<RasterKind> rasterKindOf(QStringView suffix)
{
    static const struct {
        const char* suffix;
        RasterKind kind;
    } table[] = {
        {"png", RasterKind::Png},
        {"jpg", RasterKind::Jpeg},
        {"jpeg", RasterKind::Jpeg},
        {"jpe", RasterKind::Jpeg},
        {"jfif", RasterKind::Jpeg},
        {"bmp", RasterKind::Bmp},
        {"dib", RasterKind::Bmp},
        {"tif", RasterKind::Tiff},
        {"tiff", RasterKind::Tiff},
    };
    for (const auto& row : table) {
        if (suffix.compare(QLatin1String(row.suffix), Qt::CaseInsensitive) == 0)
            return row.kind;
    }
    return std::nullopt;
}

bool isPdfPath(QStringView path)
{
    return fileSuffixOf(path).compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

bool isInsideFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // The closing slash makes the prefix test respect whole names: "/a/data2/x" is not inside
    // "/a/data", nor is "/a/data" itself.
    QString base = resolvedPath(folder);
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return resolvedPath(path).startsWith(base);
}

bool checkSaveTarget(const QString& rawPath, const QString& dataFolder)
{
    const QString path = rawPath.trimmed();
    if (path.isEmpty())
        return false;
    const QStringView suffix = fileSuffixOf(path);
    // PDF is no raster kind, so a PDF path is refused here too.
    if (suffix.isEmpty() || !rasterKindOf(suffix))
        return false;
    const QFileInfo info(path);
    if (info.fileName().isEmpty() || info.isDir())
        return false;
    if (dataFolder.isEmpty())
        return true;
    if (isInsideFolder(path, dataFolder))
        return false;
    // Cleaning drops a trailing slash, without which the last component would read as empty below.
    const QString data = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    // A data folder of this name also closes the tree two levels up: for
    // "/x/y/quillet.capture.data", everything below "/x" is refused.
    if (QFileInfo(data).fileName().compare(QLatin1String("quillet.capture.data"), Qt::CaseInsensitive) == 0
        && isInsideFolder(path, QDir::cleanPath(data + QLatin1String("/../.."))))
        return false;
    return true;
}

QString elidedFileName(const QString& path, int maxChars)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype n = name.size();
    // Limits under 8 are ignored, so the result can then be longer than maxChars.
    if (n <= maxChars || maxChars < 8)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The extension survives only when it is at most 8 characters with its dot; a leading dot does
    // not start one.
    const QString extension = dot < 1 || n - dot > 8 ? QString() : name.mid(dot);
    const QString base = name.left(n - extension.size());
    const qsizetype room = maxChars - extension.size();
    if (room > 5) {
        // One place goes to the ellipsis. With a limit of 20, "holiday-photo-from-rome.png" has
        // room for 16: 8 in front, the ellipsis, 7 behind, then ".png".
        const qsizetype head = room / 2;
        return base.left(head) + QChar(0x2026) + base.right(room - head - 1) + extension;
    }
    // Too little room is left beside the extension, so the end is cut, extension included.
    return name.left(maxChars - 1) + QChar(0x2026);
}

QString writePicture(const QImage& picture, const QString& path)
{
    const QString target = QDir::toNativeSeparators(path.trimmed());
    if (picture.isNull() || target.isEmpty())
        return saveErrorText(target, 0);
    const QFileInfo targetInfo(target);
    const QString folder = targetInfo.absolutePath();
    // A missing folder is reported, not created.
    if (!QFileInfo(folder).isDir())
        return saveErrorText(target, 3);

    const QStringView suffix = fileSuffixOf(target);
    const bool pdf = isPdfPath(target);
    // An unknown or absent suffix is written as PNG data under the name the user gave. For a PDF
    // this value is not used.
    const RasterKind kind = rasterKindOf(suffix).value_or(RasterKind::Png);
    const QString temporarySuffix = targetInfo.suffix().isEmpty() ? QStringLiteral("png") : targetInfo.suffix();
    // Lies in the target's own folder so that the final move need not cross file systems; the UUID
    // keeps parallel saves apart.
    const QString temporary = QDir::toNativeSeparators(folder
        + QStringLiteral("/.quillet-save-%1.%2")
              .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), temporarySuffix));
    if (const pf::ErrorCode code = createExclusive(temporary); code != pf::error::success)
        return saveErrorText(target, code);

    // Removes the temporary file on every return from here on, until the path is cleared after a
    // successful move.
    struct Cleanup {
        QString path;
        ~Cleanup()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } cleanup{temporary};

    pf::ErrorCode code = pf::error::success;
    if (pdf) {
        // writePdf returns only a bool, so errno is cleared first; otherwise an older error could
        // be reported as the cause.
        errno = 0;
        if (!writePdf(picture, temporary))
            code = errno ? pf::lastError() : pf::error::genFailure;
    } else {
        code = rasterWrite(picture, temporary, kind);
    }
    if (code != pf::error::success)
        return saveErrorText(target, code);

    // exists() follows links and is false for a dangling one, hence the separate question about a
    // symlink.
    code = targetInfo.exists() || targetInfo.isSymLink()
        ? pf::replaceFileKeepingMode(native(temporary), native(target), true)
        : pf::replaceFile(native(temporary), native(target), true);
    if (code != pf::error::success)
        return saveErrorText(target, code);
    cleanup.path.clear();
    return {};
}

bool writeRawPicture(const QString& path, const QImage& picture, unsigned* errorOut)
{
    const auto failed = [errorOut](unsigned code) {
        if (errorOut)
            *errorOut = code;
        return false;
    };
    if (picture.isNull() || quint32(picture.width()) > maxRawWidth)
        return failed(0);
    // Written whole under a temporary name, then renamed over the path: a
    // process killed meanwhile leaves no part of a picture under its name, and
    // whatever stood there (a FIFO, a link) is replaced, never written into.
    const std::string target = native(QDir::toNativeSeparators(path));
    std::string temporary;
    pf::ErrorCode code = pf::error::success;
    pf::FileHandle file = pf::createAtomicTemporary(target, temporary, 0600, &code);
    if (!file.isValid())
        return failed(code);
    const quint32 width = quint32(picture.width());
    // Six fields of four bytes make the 24-byte header. In little endian the first is stored as 51
    // 49 4D 47, the letters QIMG.
    const quint32 fields[6] = {qToLittleEndian(quint32(0x474D4951)), // "QIMG"
        qToLittleEndian(quint32(1)), qToLittleEndian(width), qToLittleEndian(quint32(picture.height())),
        qToLittleEndian(width * 4), qToLittleEndian(quint32(QImage::Format_ARGB32_Premultiplied))};
    errno = 0;
    // From here the descriptor belongs to this function, which closes it below on success and
    // failure alike.
    const int fd = file.release();
    bool ok = writeAll(fd, reinterpret_cast<const uchar*>(fields), sizeof fields) && writeRawRows(fd, picture);
    // A conversion that runs out of memory sets no errno.
    code = ok ? pf::error::success : errno ? pf::lastError() : pf::error::notEnoughMemory;
    // Closing can bring up a delayed write error. It counts only if all went well before, so the
    // first cause is the one reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = pf::lastError();
    }
    // Only a whole, closed file is renamed; if that fails, the temporary file is unlinked like any
    // other failed write.
    if (ok) {
        code = pf::replaceFile(temporary, target);
        ok = code == pf::error::success;
    }
    if (ok)
        return true;
    ::unlink(temporary.c_str());
    return failed(code);
}

} // namespace qx::capture
