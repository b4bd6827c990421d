#pragma once

#include <QString>
#include <QStringList>

class QWindow;

// The desktop's file pickers: its own dialog through the freedesktop portal
// (org.freedesktop.portal.FileChooser) where one runs on the session bus,
// else Qt's widget file dialog, a window of its own, which needs the
// process's application to be a QApplication. They run a nested event loop
// on the GUI thread, so timers and other windows keep working while one is
// open.
namespace qx::platform {

struct FileDialogRequest {
    enum Mode { PickFolder, SaveFile };
    Mode mode = PickFolder;
    QWindow* owner = nullptr; // the dialog stays above it
    QString title;
    QString startFolder; // where the dialog opens; empty or missing: the home folder
    QString fileName; // SaveFile: the proposed name
    struct Filter {
        QString name; // shown to the person: "PNG 图片"
        QStringList patterns; // "*.png"
    };
    QList<Filter> filters; // SaveFile: the file types offered
    int filterIndex = 0; // SaveFile: the filter selected at the start
    QString defaultSuffix; // SaveFile: added to a name typed without one (the chosen type's, when it has one)
};

// The chosen local path, empty when the dialog was cancelled, could not be
// shown, or the application began to quit while it was open (which closes it).
// A save the dialog cannot make keeps it open: a typed folder that does not
// exist is said there; before a file is replaced it asks (so does the
// desktop's dialog, asked again for a name the type's suffix completed).
QString runFileDialog(const FileDialogRequest& request);

// The window a dialog of runFileDialog stays above: its transient parent, or
// the override-redirect owner that no window manager stacks it for.
QWindow* fileDialogOwner(const QWindow& dialog);

} // namespace qx::platform
