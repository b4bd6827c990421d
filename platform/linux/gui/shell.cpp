#include "qx/platform/shell.h"

#include "platform/linux/gui/dialog_stacking.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QScreen>
#include <QThread>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace qx::platform {

namespace {

const char unmanagedOwnerProperty[] = "qxUnmanagedOwner";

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
    property string saveLabel
    property QtObject nameField: null
    property string typedName // as the user left it: the dialog puts back only its last part
    property int overwriteAnswer: 0 // 1 replace, 2 keep
    function finish(url) { chosen = url; finished = true; close() }
    width: 640
    height: 480
    modality: Qt.ApplicationModal

    Connections {
        target: host.nameField
        ignoreUnknownSignals: true
        function onTextEdited() { host.typedName = host.nameField.text }
    }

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
        acceptLabel: host.saveLabel
        options: FileDialog.DontUseNativeDialog
        onAccepted: host.finish(selectedFile)
        onRejected: host.finish("")
    }
}
)";

// A text of Qt's own file dialog in the installed catalogue, as a label
// without its mnemonic and colon: "File &name:" gives "File name".
QString qtDialogText(const char* source)
{
    QString text = QCoreApplication::translate("QFileDialog", source);
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)|&(?=.)"));
    text.remove(mnemonic);
    while (text.endsWith(u':') || text.endsWith(u'\uff1a'))
        text.chop(1);
    return text.trimmed();
}

// Qt's name filters list their patterns with spaces: "*.jpg;*.jpeg" becomes "*.jpg *.jpeg".
QStringList qtNameFilters(QStringList filters)
{
    for (QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf(u'(');
        if (open >= 0)
            filter = filter.left(open) + filter.mid(open).replace(u';', u' ');
    }
    return filters;
}

QObject* childOfClass(QObject& root, const char* classPrefix, const char* objectName = nullptr)
{
    for (QObject* child : root.findChildren<QObject*>()) {
        if (objectName ? child->objectName() == QLatin1String(objectName)
                       : QByteArray(child->metaObject()->className()).startsWith(classPrefix))
            return child;
    }
    return nullptr;
}

// The save dialog as the user meets it: the preselected type shown in its
// list, and its labels in the catalogue's language (Qt Quick's dialog has
// none of its own).
void presentSaveDialog(QWindow& host, QObject& dialog, int filterIndex)
{
    if (QObject* types = childOfClass(host, "ComboBox_QMLTYPE")) {
        types->setProperty("currentIndex", filterIndex);
        QMetaObject::invokeMethod(types, "activated", Q_ARG(int, filterIndex));
    }
    // The name comes selected in its field, so typing replaces it, and Return
    // there saves once the dialog has taken the typed name (after editingFinished).
    if (QObject* field = childOfClass(host, nullptr, "fileNameTextField")) {
        host.setProperty("typedName", QString());
        host.setProperty("nameField", QVariant::fromValue(field));
        QMetaObject::invokeMethod(field, "forceActiveFocus");
        QMetaObject::invokeMethod(field, "selectAll");
        if (!field->property("qxAcceptsOnReturn").toBool()) {
            field->setProperty("qxAcceptsOnReturn", true);
            QObject::connect(field, SIGNAL(accepted()), &dialog, SLOT(accept()), Qt::QueuedConnection);
        }
    }
    const std::pair<const char*, const char*> labels[] = {{"File name", "File &name:"}, {"Filter", "Files of type:"}};
    for (QObject* child : host.findChildren<QObject*>()) {
        if (!QByteArray(child->metaObject()->className()).startsWith("Label_QMLTYPE"))
            continue;
        for (const auto& [shown, qtText] : labels)
            if (child->property("text").toString() == QLatin1String(shown))
                child->setProperty("text", qtDialogText(qtText));
    }
}

// The chosen path. Qt Quick's dialog puts a typed name after the current
// folder, so an absolute path typed into the name field is taken as it is.
QString chosenPath(QWindow& host, const QUrl& chosen, bool save, const QString& defaultSuffix)
{
    if (save) {
        QString typed = host.property("typedName").toString().trimmed();
        if (QDir::isAbsolutePath(typed)) {
            if (!defaultSuffix.isEmpty() && QFileInfo(typed).suffix().isEmpty())
                typed += u'.' + defaultSuffix;
            return QDir::cleanPath(typed);
        }
    }
    if (chosen.scheme().isEmpty() && QDir::isAbsolutePath(chosen.path()))
        return QDir::cleanPath(chosen.path());
    return chosen.isLocalFile() ? chosen.toLocalFile() : QString();
}

// A dialog opened from a window stands centred over it, inside that window's screen.
void placeOver(QWindow& dialog, const QWindow& owner)
{
    const QScreen* screen = owner.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect place(QPoint(), dialog.size());
    place.moveCenter(owner.geometry().center());
    place.moveLeft(std::clamp(place.left(), area.left(), std::max(area.left(), area.right() + 1 - place.width())));
    place.moveTop(std::clamp(place.top(), area.top(), std::max(area.top(), area.bottom() + 1 - place.height())));
    dialog.setPosition(place.topLeft());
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
    // No manager stacks a dialog over an override-redirect owner: ours does.
    if (request.owner && !unmanagedWindow(*request.owner))
        host->setTransientParent(request.owner);
    else
        host->setProperty(unmanagedOwnerProperty, QVariant::fromValue(QPointer<QWindow>(request.owner)));
    if (request.owner)
        placeOver(*host, *request.owner);
    const DialogStacking stacking(*host);
    if (!request.startFolder.isEmpty() && QDir(request.startFolder).exists())
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(request.startFolder));
    if (save) {
        host->setProperty("saveLabel", qtDialogText("&Save"));
        dialog->setProperty("nameFilters", qtNameFilters(request.nameFilters));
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
        if (save)
            presentSaveDialog(*host, *dialog, request.filterIndex);
        loop.exec();
        if (quitting || !host->property("finished").toBool())
            return {};
        const QString path
            = chosenPath(*host, host->property("chosen").toUrl(), save, dialog->property("defaultSuffix").toString());
        if (!save || path.isEmpty() || !QFileInfo::exists(path) || confirmOverwrite(*host, loop, path, quitting))
            return quitting ? QString() : path;
        if (quitting)
            return {};
    }
}

QWindow* fileDialogOwner(const QWindow& dialog)
{
    if (QWindow* parent = dialog.transientParent())
        return parent;
    return dialog.property(unmanagedOwnerProperty).value<QPointer<QWindow>>();
}

} // namespace qx::platform
