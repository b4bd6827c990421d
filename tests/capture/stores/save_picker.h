#pragma once

// The save picker answered as a user answers it, from a timer that finds it
// on the screen while its own event loop runs.

#include "qx/platform/shell.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace qx::capture::testing {

// What the picker showed before it was answered.
struct PickerSeen {
    QString title;
    QString proposed; // the file name it offered
    QString folder; // the folder it opened in
    int type = -1; // the preselected type's row
    QWindow* owner = nullptr; // the window it stays above
};

// The picker shown on the screen, nullptr while there is none.
inline QFileDialog* shownPicker()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* picker = qobject_cast<QFileDialog*>(window);
        if (picker && picker->objectName() == u"qx-file-dialog" && picker->isVisible())
            return picker;
    }
    return nullptr;
}

// Calls `act` once with the next picker that is on the screen and passes the test.
inline void whenPickerShown(
    std::function<void(QFileDialog*)> act, std::function<bool(QFileDialog*)> test = [](QFileDialog*) { return true; })
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act, test] {
        QFileDialog* picker = shownPicker();
        if (!picker || !picker->windowHandle() || !picker->windowHandle()->isExposed() || !test(picker))
            return;
        poll->stop();
        poll->deleteLater();
        act(picker);
    });
    poll->start();
}

// Types a name into the picker's own field once the field has the keyboard, as
// a person types it, and presses its accept button; `beforePress` runs right
// before the press, in the same turn of the event loop (what changes on disk
// there is not yet seen by the picker's list). Into a field without the
// keyboard the picker echoes the file its list selected for the text, which
// cuts a typed folder off. A disabled button fails the test and cancels.
inline void typeAndAccept(QFileDialog* picker, const QString& typed, const std::function<void()>& beforePress = {})
{
    if (auto* field = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        picker->activateWindow();
        field->setFocus(Qt::OtherFocusReason);
        const QDeadlineTimer bound(10000);
        while (!field->hasFocus() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        field->setText(typed);
    }
    for (QDialogButtonBox* buttons : picker->findChildren<QDialogButtonBox*>())
        for (const auto which : {QDialogButtonBox::Save, QDialogButtonBox::Open})
            if (QPushButton* button = buttons->button(which)) {
                if (!button->isEnabled()) {
                    ADD_FAILURE() << "the picker's " << button->text().toStdString() << " button is disabled for "
                                  << typed.toStdString();
                    picker->reject();
                    return;
                }
                if (beforePress)
                    beforePress();
                button->click();
                return;
            }
}

// Once the next save picker is shown: notes what it shows into `seen`, then
// types the file name of `path` in its folder and accepts, or cancels when
// `path` is empty.
inline void answerSavePicker(const QString& path, PickerSeen* seen)
{
    whenPickerShown([path, seen](QFileDialog* picker) {
        seen->title = picker->windowTitle();
        seen->type = int(picker->nameFilters().indexOf(picker->selectedNameFilter()));
        seen->proposed = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        seen->folder = picker->directory().absolutePath();
        seen->owner = qx::platform::fileDialogOwner(*picker->windowHandle());
        if (path.isEmpty()) {
            picker->reject();
            return;
        }
        const QFileInfo chosen(path);
        picker->setDirectory(chosen.absolutePath());
        typeAndAccept(picker, chosen.fileName());
    });
}

} // namespace qx::capture::testing
