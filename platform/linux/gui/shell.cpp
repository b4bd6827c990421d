#include "qx/platform/shell.h"

#include "platform/linux/gui/dialog_stacking.h"
#include "platform/linux/gui/portal_file_dialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>

namespace qx::platform {

namespace {

const char unmanagedOwnerProperty[] = "qxUnmanagedOwner";

// Qt's own file dialog, in the plug-in's language through Qt's catalogues. A
// save it cannot make keeps it open: a typed path in a folder that does not
// exist is answered there, and after No to replacing a file the dialog waits
// in that file's folder.
class PickerDialog final : public QFileDialog {
public:
    void accept() override
    {
        // While a path is typed the list selects the part of it that exists
        // (its folder); a selection still there would win over what was typed.
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            acceptMode() == AcceptSave && name && !name->text().isEmpty())
            for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
                if (view->selectionModel())
                    view->selectionModel()->clearSelection();
        const QStringList chosen = selectedFiles();
        if (acceptMode() == AcceptSave && !chosen.isEmpty()) {
            const QFileInfo file(chosen.first());
            const QString folder = file.absolutePath();
            if (!file.isDir() && !QFileInfo(folder).isDir()) {
                QMessageBox::warning(this, windowTitle(),
                    tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                        .arg(QDir::toNativeSeparators(folder)));
                return;
            }
            if (file.exists() && !file.isDir() && QDir(folder) != directory()) {
                // The name field keeps what was typed while it has the keys: it shows the name alone.
                setDirectory(folder);
                if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(file.fileName());
                else
                    selectFile(file.fileName());
            }
        }
        QFileDialog::accept();
    }
};

// Qt's name filters: "JPEG 图片 (*.jpg *.jpeg)".
QStringList qtNameFilters(const QList<FileDialogRequest::Filter>& filters)
{
    QStringList named;
    for (const FileDialogRequest::Filter& filter : filters)
        named.append(filter.name + QStringLiteral(" (") + filter.patterns.join(u' ') + u')');
    return named;
}

// A dialog opened from a window stands centred over it, inside that window's screen.
QRect placeOver(QSize size, const QWindow& owner)
{
    QRect place(QPoint(), size);
    place.moveCenter(owner.geometry().center());
    const QScreen* screen = owner.screen();
    if (!screen)
        return place;
    const QRect area = screen->availableGeometry();
    place.moveLeft(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() + 1 - place.width())));
    place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() + 1 - place.height())));
    return place;
}

} // namespace

QString runFileDialog(const FileDialogRequest& request)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qWarning("file dialog: needs the application, on its thread");
        return {};
    }
    const PortalPick portal = pickThroughPortal(request);
    if (portal.outcome != PortalPick::Unavailable)
        return portal.path;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!application) {
        qWarning("file dialog: needs the widget application");
        return {};
    }
    const bool save = request.mode == FileDialogRequest::SaveFile;
    PickerDialog dialog;
    dialog.setObjectName(QStringLiteral("qx-file-dialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(request.title);
    dialog.setWindowModality(Qt::ApplicationModal);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!request.filters.isEmpty()) {
            const QStringList filters = qtNameFilters(request.filters);
            dialog.setNameFilters(filters);
            dialog.selectNameFilter(filters.value(std::clamp(request.filterIndex, 0, int(filters.size()) - 1)));
        }
        dialog.setDefaultSuffix(request.defaultSuffix);
    } else {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
    }
    const bool startExists = !request.startFolder.isEmpty() && QFileInfo(request.startFolder).isDir();
    dialog.setDirectory(startExists ? request.startFolder : QDir::homePath());
    if (save && !request.fileName.isEmpty())
        dialog.selectFile(request.fileName);

    // The native window exists from here on, so that it can name its owner.
    dialog.winId();
    QWindow* window = dialog.windowHandle();
    // No manager stacks a dialog over an override-redirect owner: ours does.
    if (request.owner && !unmanagedWindow(*request.owner))
        window->setTransientParent(request.owner);
    else
        window->setProperty(unmanagedOwnerProperty, QVariant::fromValue(QPointer<QWindow>(request.owner)));
    if (request.owner)
        dialog.setGeometry(placeOver(dialog.sizeHint(), *request.owner));
    const DialogStacking stacking(*window);

    // The application beginning to quit closes the dialog with nothing chosen.
    bool quitting = false;
    QObject::connect(application, &QCoreApplication::aboutToQuit, &dialog, [&] {
        quitting = true;
        dialog.reject();
    });
    if (dialog.exec() != QDialog::Accepted || quitting)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : QDir::cleanPath(chosen.first());
}

QWindow* fileDialogOwner(const QWindow& dialog)
{
    if (QWindow* parent = dialog.transientParent())
        return parent;
    return dialog.property(unmanagedOwnerProperty).value<QPointer<QWindow>>();
}

} // namespace qx::platform
