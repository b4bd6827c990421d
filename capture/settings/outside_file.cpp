/*
 * Both readers check their arguments and share one helper, which opens a regular file through the
 * platform layer and reads it under a time limit. They differ in the size they accept and in
 * whether a refusal is logged.
 */
#include "capture/settings/outside_file.h"

#include "qx/platform/files.h"

#include <QDebug>
#include <QFile>

#include <limits>

namespace qx {

namespace {

namespace pf = qx::platform;

// Up to `count` bytes from the start of a regular file of at most `limit`
// bytes; `code` tells why there are none.
std::optional<QByteArray> readRegularFile(
    const QString& path, std::uint64_t limit, qint64 count, std::chrono::milliseconds timeLimit, pf::ErrorCode& code)
{
    std::uint64_t size = 0;
    code = pf::error::success;
    const pf::FileHandle file = pf::openRegularFile(QFile::encodeName(path).toStdString(), limit, &size, &code);
    if (!file.isValid())
        return std::nullopt;
    // For a 2000-byte file and a count of 511 the buffer has 511 bytes. It can stay uninitialized,
    // as it is cut below to the bytes actually read.
    QByteArray bytes(qsizetype(std::min<std::uint64_t>(size, std::uint64_t(count))), Qt::Uninitialized);
    std::uint64_t read = 0;
    code = pf::readUpTo(file.get(), bytes.data(), std::uint64_t(bytes.size()), &read, timeLimit);
    if (code != pf::error::success)
        return std::nullopt;
    bytes.truncate(qsizetype(read));
    return bytes;
}

} // namespace

std::optional<QByteArray> readOutsideFile(const QString& path, qint64 limit, std::chrono::milliseconds timeLimit)
{
    if (path.isEmpty() || limit < 0)
        return std::nullopt;
    pf::ErrorCode code = pf::error::success;
    std::optional<QByteArray> bytes = readRegularFile(path, std::uint64_t(limit), limit, timeLimit, code);
    // A missing file is an ordinary case and gives no warning.
    if (!bytes && code != pf::error::fileNotFound && code != pf::error::pathNotFound)
        qWarning("Files: refused a file named from outside (error %u)", unsigned(code));
    return bytes;
}

std::optional<QByteArray> readOutsideFileStart(const QString& path, qint64 count, std::chrono::milliseconds timeLimit)
{
    if (path.isEmpty() || count < 0)
        return std::nullopt;
    pf::ErrorCode code = pf::error::success;
    // The largest possible limit lets files of any size through, since only the start is read.
    return readRegularFile(path, std::numeric_limits<std::uint64_t>::max(), count, timeLimit, code);
}

} // namespace qx
