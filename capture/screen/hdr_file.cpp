/*
 * Saves half-float pixels as a JPEG XR file in a way that leaves either a complete file or none
 * under the wanted name. The encoder writes to a temporary file beside the target, which is then
 * moved into place. Failures travel as platform error codes and become HRESULTs at the return.
 */
#include "capture/screen/hdr_file.h"

#include "qx/platform/files.h"
#include "qx/platform/jxr.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace qx::capture {

namespace {

std::int32_t hresultOf(platform::ErrorCode code)
{
    return code == platform::error::success ? 0 : std::int32_t(0x80070000u | (code & 0xFFFF));
}

} // namespace

std::int32_t writeJxr(const QString& path, const HdrPixels& pixels)
{
    if (pixels.isEmpty())
        return hresultOf(platform::error::invalidParameter);
    const QFileInfo target(path);
    // exists() follows links and is false for a dangling one, so links are tested separately.
    if (target.exists() || target.isSymLink())
        return hresultOf(platform::error::alreadyExists);
    // In the target's own directory, so the move stays within one directory and needs no copying.
    QTemporaryFile temporary(
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temporary.open()) {
        if (!target.absoluteDir().exists())
            return hresultOf(platform::error::pathNotFound);
        return hresultOf(temporary.error() == QFileDevice::PermissionsError ? platform::error::accessDenied
                                                                            : platform::error::writeFault);
    }
    platform::ErrorCode error
        = platform::jxr::writeRgbaHalf(temporary.handle(), pixels.pixels.data(), pixels.width, pixels.height);
    // Closed before the move and the error check; the file is still deleted on failure.
    temporary.close();
    if (error == platform::error::success)
        error = platform::moveFileNoReplace(QFile::encodeName(temporary.fileName()).toStdString(),
            QFile::encodeName(target.absoluteFilePath()).toStdString());
    // The temporary name no longer exists after the move, so there is nothing left to remove.
    if (error == platform::error::success)
        temporary.setAutoRemove(false);
    return hresultOf(error);
}

bool saveHdrFile(const QString& path, const HdrPixels& pixels)
{
    if (pixels.isEmpty())
        return false;
    const QString native = QDir::toNativeSeparators(path);
    const std::int32_t result = writeJxr(native, pixels);
    if (result == 0)
        return true;
    qWarning().noquote() << QStringLiteral("Screen capture: no HDR file at %1 (0x%2)")
                                .arg(native)
                                .arg(std::uint32_t(result), 8, 16, QLatin1Char('0'));
    return false;
}

} // namespace qx::capture
