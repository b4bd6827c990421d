/*
 * Hands a non-empty list of paths to the platform clipboard and logs a warning on failure.
 */
#include "capture/settings/copy_files.h"

#include "qx/platform/clipboard.h"

#include <QDebug>

namespace qx::shell {

void copyFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (!platform::setClipboardFiles(paths))
        qWarning("%s: the clipboard stayed busy", "copyFiles");
}

} // namespace qx::shell
