/*
 * Fills a request for the platform's file dialog, runs it and passes a chosen path through
 * pickedPath before returning it. An empty result stands for a cancelled dialog as well as for a
 * path that failed the check.
 */
#include "capture/settings/native_pickers.h"

#include "qx/platform/shell.h"

#include <QFileInfo>

#include <algorithm>

namespace qx::shell {

QString pickFolder(QWindow* owner, const QString& title, const QString& startFolder)
{
    platform::FileDialogRequest request;
    request.owner = owner;
    request.title = title;
    request.startFolder = startFolder;
    const QString chosen = platform::runFileDialog(request);
    return chosen.isEmpty() ? QString() : pickedPath(chosen, true);
}

QString pickSaveFile(
    QWindow* owner, const QString& title, const QString& fileName, const QList<FileFilter>& filters, int selectedIndex)
{
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::SaveFile;
    request.owner = owner;
    request.title = title;
    const QFileInfo proposed(fileName);
    // An absolute proposal such as "/home/a.png" is split into start folder and name; otherwise
    // the start folder stays unset.
    if (proposed.isAbsolute()) {
        request.startFolder = proposed.absolutePath();
        request.fileName = proposed.fileName();
    } else {
        request.fileName = fileName;
    }
    // The clamp needs a non-empty list, or its upper bound would be -1. With three filters, index
    // 7 becomes 2.
    if (!filters.isEmpty()) {
        request.filterIndex = std::clamp(selectedIndex, 0, int(filters.size()) - 1);
        request.defaultSuffix = filters[request.filterIndex].extension;
        for (const FileFilter& filter : filters)
            request.filters.append({filter.name, filter.pattern.split(u';', Qt::SkipEmptyParts)});
    }
    const QString chosen = platform::runFileDialog(request);
    return chosen.isEmpty() ? QString() : pickedPath(chosen, false);
}

QString pickSaveFile(
    QWindow* owner, const QString& title, const QString& fileName, const QString& filterName, const QString& extension)
{
    return pickSaveFile(owner, title, fileName, {{filterName, QStringLiteral("*.") + extension, extension}}, 0);
}

QString pickedPath(const QString& path, bool isFolder)
{
    // A file to be saved need not exist yet, so only its folder is tested.
    if (!path.isEmpty() && QFileInfo::exists(isFolder ? path : QFileInfo(path).absolutePath()))
        return path;
    qWarning("file dialog: the chosen item's path names nothing on disk");
    return {};
}

} // namespace qx::shell
