#pragma once

// The save picker answered as a user answers it, from a timer that finds it
// on the screen while its own event loop runs.

#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace qx::capture::testing {

// What the picker showed before it was answered.
struct PickerSeen {
    QString title;
    QString proposed; // the file name it offered
    int type = -1; // the preselected type's row
};

// Once the next save picker is shown: notes what it shows into `seen`, then
// types the file name of `path` in its folder and accepts, or cancels when
// `path` is empty.
inline void answerSavePicker(const QString& path, PickerSeen* seen)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, path, seen] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() != u"qx-file-dialog" || !window->isVisible())
                continue;
            poll->stop();
            poll->deleteLater();
            QObject* dialog = window->property("fileDialog").value<QObject*>();
            seen->title = window->title();
            seen->type = QQmlProperty::read(dialog, QStringLiteral("selectedNameFilter.index")).toInt();
            seen->proposed = dialog->property("selectedFile").toUrl().fileName();
            if (path.isEmpty()) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            const QFileInfo chosen(path);
            dialog->setProperty("currentFolder", QUrl::fromLocalFile(chosen.absolutePath()));
            if (QObject* field = window->findChild<QObject*>(QStringLiteral("fileNameTextField"))) {
                field->setProperty("text", chosen.fileName());
                QMetaObject::invokeMethod(field, "editingFinished");
            }
            QMetaObject::invokeMethod(dialog, "accept");
            return;
        }
    });
    poll->start();
}

} // namespace qx::capture::testing
