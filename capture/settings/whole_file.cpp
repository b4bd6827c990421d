/*
 * Writes a byte array to a path in one call to the platform's atomic writer, returning its error
 * code.
 */
#include "capture/settings/whole_file.h"

#include "qx/platform/files.h"

#include <QFile>

namespace qx {

platform::ErrorCode writeWholeFile(const QString& path, const QByteArray& bytes)
{
    return platform::writeFileAtomically(QFile::encodeName(path).toStdString(),
        std::string_view(bytes.constData(), std::size_t(bytes.size())), true, 0600);
}

} // namespace qx
