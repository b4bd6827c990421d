#include "capture/settings/outside_file.h"

#include "qx/platform/files.h"

#include <QDebug>
#include <QFile>

namespace qx {

std::optional<QByteArray> readOutsideFile(const QString& path, qint64 limit, std::chrono::milliseconds timeLimit)
{
    namespace pf = qx::platform;
    if (path.isEmpty() || limit < 0)
        return std::nullopt;
    std::uint64_t size = 0;
    pf::ErrorCode code = pf::error::success;
    const pf::FileHandle file
        = pf::openRegularFile(QFile::encodeName(path).toStdString(), std::uint64_t(limit), &size, &code);
    if (!file.isValid()) {
        if (code != pf::error::fileNotFound && code != pf::error::pathNotFound)
            qWarning("Files: refused a file named from outside (error %u)", unsigned(code));
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    std::uint64_t read = 0;
    code = pf::readUpTo(file.get(), bytes.data(), size, &read, timeLimit);
    if (code != pf::error::success) {
        qWarning("Files: could not read a file named from outside (error %u)", unsigned(code));
        return std::nullopt;
    }
    bytes.truncate(qsizetype(read));
    return bytes;
}

} // namespace qx
