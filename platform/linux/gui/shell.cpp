#include "qx/platform/shell.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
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
import QtQuick.Controls
import QtQuick.Dialogs

Window {
    id: host
    objectName: "qx-file-dialog"
    property int mode: 0
    property alias folderDialog: folderDialog
    property alias fileDialog: fileDialog
    property alias overwriteDialog: overwriteDialog
    property url chosen
    property bool finished: false
    property string overwriteText
    property int overwriteAnswer: 0 // 1 replace, 2 keep
    function finish(url) { chosen = url; finished = true; close() }
    width: 640
    height: 480
    modality: Qt.ApplicationModal

    Dialog {
        id: overwriteDialog
        objectName: "qx-overwrite-dialog"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        standardButtons: Dialog.Yes | Dialog.No
        Label { text: host.overwriteText }
        onAccepted: host.overwriteAnswer = 1
        onRejected: host.overwriteAnswer = 2
    }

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

// A name typed into Qt's own dialog comes back as a bare path, without a scheme.
QString chosenPath(const QUrl& chosen)
{
    if (chosen.scheme().isEmpty() && QDir::isAbsolutePath(chosen.path()))
        return QDir::cleanPath(chosen.path());
    return chosen.isLocalFile() ? chosen.toLocalFile() : QString();
}

// Asks in the picker's window whether an existing file is to be replaced;
// true for Yes. The picker comes back after No.
bool confirmOverwrite(QWindow& host, QEventLoop& loop, const QString& path, const bool& quitting)
{
    QObject* ask = host.property("overwriteDialog").value<QObject*>();
    if (!ask)
        return true;
    host.setTitle(QCoreApplication::translate("qx::platform::FilePicker", "确认另存为"));
    host.setProperty("overwriteText",
        QCoreApplication::translate("qx::platform::FilePicker", "%1 已存在。\n要替换它吗？")
            .arg(QFileInfo(path).fileName()));
    host.setProperty("overwriteAnswer", 0);
    host.show();
    QMetaObject::invokeMethod(ask, "open");
    while (!quitting && host.isVisible() && host.property("overwriteAnswer").toInt() == 0)
        loop.exec();
    const bool replace = host.property("overwriteAnswer").toInt() == 1;
    QMetaObject::invokeMethod(ask, "close");
    return replace;
}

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
    QQmlProperty(host, QStringLiteral("overwriteAnswer")).connectNotifySignal(&loop, SLOT(quit()));
    QObject::connect(host, &QWindow::visibleChanged, &loop, [&loop](bool visible) {
        if (!visible)
            loop.quit();
    });
    bool quitting = false;
    QObject::connect(application, &QCoreApplication::aboutToQuit, &loop, [&] {
        quitting = true;
        loop.quit();
    });
    const QString title = request.title;
    for (;;) {
        host->setTitle(title);
        host->setProperty("finished", false);
        host->show();
        QMetaObject::invokeMethod(dialog, "open");
        if (!dialog->property("visible").toBool()) {
            qWarning("file dialog: cannot be shown");
            return {};
        }
        loop.exec();
        if (quitting || !host->property("finished").toBool())
            return {};
        const QString path = chosenPath(host->property("chosen").toUrl());
        if (!save || path.isEmpty() || !QFileInfo::exists(path) || confirmOverwrite(*host, loop, path, quitting))
            return quitting ? QString() : path;
        if (quitting)
            return {};
    }
}

} // namespace qx::platform
