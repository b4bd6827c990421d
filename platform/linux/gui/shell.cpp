#include "qx/platform/shell.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QThread>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace qx::platform {

namespace {

// Qt's own dialog inside a host window, so it needs no other window to live in.
constexpr char pickerQml[] = R"(
import QtQuick
import QtQuick.Dialogs

Window {
    id: host
    objectName: "qx-file-dialog"
    property int mode: 0
    property alias folderDialog: folderDialog
    property alias fileDialog: fileDialog
    property url chosen
    property bool finished: false
    function finish(url) { chosen = url; finished = true; close() }
    width: 640
    height: 480
    modality: Qt.ApplicationModal

    FolderDialog {
        id: folderDialog
        parentWindow: host
        title: host.title
        options: FolderDialog.DontUseNativeDialog
        onAccepted: host.finish(selectedFolder)
        onRejected: host.finish("")
    }
    FileDialog {
        id: fileDialog
        parentWindow: host
        title: host.title
        fileMode: FileDialog.SaveFile
        options: FileDialog.DontUseNativeDialog
        onAccepted: host.finish(selectedFile)
        onRejected: host.finish("")
    }
}
)";

} // namespace

QString runFileDialog(const FileDialogRequest& request)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(application) || QThread::currentThread() != application->thread())
        return {};
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(pickerQml, QUrl(QStringLiteral("qrc:/qx/platform/FilePicker.qml")));
    std::unique_ptr<QObject> created(component.create());
    auto* host = qobject_cast<QWindow*>(created.get());
    if (!host) {
        qWarning("file dialog: cannot be made: %s", qPrintable(component.errorString()));
        return {};
    }
    const bool save = request.mode == FileDialogRequest::SaveFile;
    QObject* dialog = host->property(save ? "fileDialog" : "folderDialog").value<QObject*>();
    host->setProperty("mode", save ? 1 : 0);
    host->setTitle(request.title);
    host->setTransientParent(request.owner);
    if (!request.startFolder.isEmpty() && QDir(request.startFolder).exists())
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(request.startFolder));
    if (save) {
        dialog->setProperty("nameFilters", request.nameFilters);
        dialog->setProperty("defaultSuffix", request.defaultSuffix);
        if (QObject* filter = dialog->property("selectedNameFilter").value<QObject*>())
            filter->setProperty("index", request.filterIndex);
        const QString folder = request.startFolder.isEmpty() || !QDir(request.startFolder).exists()
            ? QDir::homePath()
            : request.startFolder;
        if (!request.fileName.isEmpty())
            dialog->setProperty("selectedFile", QUrl::fromLocalFile(QDir(folder).filePath(request.fileName)));
    }

    QEventLoop loop;
    QQmlProperty(host, QStringLiteral("finished")).connectNotifySignal(&loop, SLOT(quit()));
    QObject::connect(host, &QWindow::visibleChanged, &loop, [&loop](bool visible) {
        if (!visible)
            loop.quit();
    });
    QObject::connect(application, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    host->show();
    QMetaObject::invokeMethod(dialog, "open");
    if (!dialog->property("visible").toBool()) {
        qWarning("file dialog: cannot be shown");
        return {};
    }
    loop.exec();
    const QUrl chosen = host->property("chosen").toUrl();
    return host->property("finished").toBool() && chosen.isLocalFile() ? chosen.toLocalFile() : QString();
}

} // namespace qx::platform
