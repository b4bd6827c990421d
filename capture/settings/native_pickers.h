#pragma once

#include <QList>
#include <QString>

class QWindow;

// Folder and save pickers for the settings page, the recording folder and saving pictures.
namespace qx::shell {

struct FileFilter {
    QString name; // shown to the user, e.g. "PNG 图片"
    QString pattern; // e.g. "*.png"
    QString extension; // without the dot, e.g. "png"
};

// The chosen folder, empty when cancelled, failed or gone by the time the dialog closed.
QString pickFolder(QWindow* owner, const QString& title, const QString& startFolder);

// The chosen file path, empty when cancelled or failed. selectedIndex picks
// the initial type (clamped into the list) and with it the default extension.
QString pickSaveFile(
    QWindow* owner, const QString& title, const QString& fileName, const QList<FileFilter>& filters, int selectedIndex);
QString pickSaveFile(
    QWindow* owner, const QString& title, const QString& fileName, const QString& filterName, const QString& extension);

// The path the user chose when it names something on disk: the folder itself
// for a folder pick, the folder that would hold the file for a save pick.
// Otherwise empty, with a warning.
QString pickedPath(const QString& path, bool isFolder);

} // namespace qx::shell
