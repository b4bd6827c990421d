// The pickers as a person meets them: Qt's widget dialogs, answered from a
// timer while their own event loop runs.
#include "capture/settings/native_pickers.h"
#include "tests/capture/stores/save_picker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace qx::shell;
using qx::capture::testing::typeAndAccept;
using qx::capture::testing::whenPickerShown;

namespace {

// The order matters, since the tests choose a type by index: 0 is PNG, 1 JPEG and 2 PDF. JPEG has
// two patterns, to show that the semicolon becomes a space in the dialog's filter.
QList<FileFilter> threeFilters()
{
    return {{QStringLiteral("PNG 图片"), QStringLiteral("*.png"), QStringLiteral("png")},
        {QStringLiteral("JPEG 图片"), QStringLiteral("*.jpg;*.jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("PDF 文档"), QStringLiteral("*.pdf"), QStringLiteral("pdf")}};
}

// Calls `act` once with the next question a picker asks, once it is on the screen.
void whenAsked(std::function<void(QMessageBox*)> act)
{
    // The timer must be armed before the question opens, because the question then runs its own
    // event loop and the calling code does not continue until it is answered.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Visibility is tested before the window handle is used, and exposure after it, since
            // a shown window may not be on the screen yet. Until then the next tick tries again.
            auto* question = qobject_cast<QMessageBox*>(window);
            if (!question || !question->isVisible() || !question->windowHandle()->isExposed())
                continue;
            // The timer stops before the action runs, so an event loop started by that action
            // cannot trigger it twice. Deletion is deferred because this lambda belongs to the
            // timer's own connection.
            poll->stop();
            poll->deleteLater();
            act(question);
            return;
        }
    });
    poll->start();
}

// Finds the field by the object name that Qt's widget dialog gives it, so it works only while the
// picker is that dialog and not a native one.
QString fileName(QFileDialog* picker)
{
    return picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
}

} // namespace

TEST(Pickers, SavePickerSelectsTheClampedTypeOpensInTheNamedFolderAndReturnsTheChosenPath)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("shot.pdf"));
    QString filter, suffix, proposed, folder, title;
    QStringList filters;
    // The handler is set up first because pickSaveFile blocks until the dialog closes. It copies
    // what the dialog shows into locals, which are compared once the call has returned.
    whenPickerShown([&](QFileDialog* picker) {
        title = picker->windowTitle();
        filter = picker->selectedNameFilter();
        suffix = picker->defaultSuffix();
        filters = picker->nameFilters();
        proposed = fileName(picker);
        folder = picker->directory().absolutePath();
        typeAndAccept(picker, proposed);
    });
    EXPECT_EQ(
        pickSaveFile(nullptr, QStringLiteral("保存"), target, threeFilters(), 7).toStdString(), target.toStdString());
    EXPECT_EQ(title.toStdString(), "保存");
    EXPECT_EQ(filter.toStdString(), "PDF 文档 (*.pdf)");
    EXPECT_EQ(suffix.toStdString(), "pdf");
    EXPECT_EQ(filters.value(1).toStdString(), "JPEG 图片 (*.jpg *.jpeg)");
    EXPECT_EQ(proposed.toStdString(), "shot.pdf");
    EXPECT_EQ(folder.toStdString(), dir.path().toStdString());

    whenPickerShown([&](QFileDialog* picker) {
        filter = picker->selectedNameFilter();
        // Rejecting the dialog makes the picker return an empty string.
        picker->reject();
    });
    EXPECT_EQ(pickSaveFile(nullptr, QString(), QStringLiteral("a.png"), threeFilters(), -1), QString());
    EXPECT_EQ(filter.toStdString(), "PNG 图片 (*.png)");

    // A name typed without a suffix takes the chosen type's.
    whenPickerShown([&](QFileDialog* picker) { typeAndAccept(picker, QStringLiteral("bare")); });
    // The start path only gives the folder here; the typed "bare" gets ".pdf" from filter 2.
    EXPECT_EQ(pickSaveFile(nullptr, QString(), target, threeFilters(), 2).toStdString(),
        dir.filePath(QStringLiteral("bare.pdf")).toStdString());

    // A save path whose folder is gone when the dialog closes is refused.
    const QString sub = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(sub));
    whenPickerShown([&](QFileDialog* picker) {
        QDir(sub).removeRecursively();
        // The qualified call goes past QFileDialog's own accept and the checks it makes, so the
        // dialog closes as accepted with a folder that no longer exists. The refusal then has to
        // come from pickSaveFile itself.
        picker->QDialog::accept();
    });
    EXPECT_EQ(pickSaveFile(
                  nullptr, QString(), sub + QStringLiteral("/shot.png"), QStringLiteral("PNG"), QStringLiteral("png"))
                  .toStdString(),
        "");
}

TEST(Pickers, FolderPickerChecksTheFolderAndClosesWhenTheApplicationQuits)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QString start;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    whenPickerShown([&](QFileDialog* picker) {
        start = picker->directory().absolutePath();
        mode = picker->fileMode();
        // The relative name is resolved against the folder in which the picker started, so the
        // result is the full path of the subfolder.
        typeAndAccept(picker, QStringLiteral("pictures"));
    });
    EXPECT_EQ(pickFolder(nullptr, QStringLiteral("选择文件夹"), dir.path()).toStdString(), folder.toStdString());
    EXPECT_EQ(start.toStdString(), dir.path().toStdString());
    EXPECT_EQ(mode, QFileDialog::Directory);

    // A folder gone by the time it is chosen is said so, and the picker stays.
    bool said = false;
    // The steps are armed from the outside in: the answer to the question is prepared before the
    // name is accepted, and the check of the reopened picker before control returns to the dialog.
    // The final reject is needed for pickFolder to return at all.
    whenPickerShown([&](QFileDialog* picker) {
        whenAsked([&, picker](QMessageBox* question) {
            said = question->text().contains(QStringLiteral("pictures"));
            question->button(QMessageBox::Ok)->click();
            whenPickerShown([picker](QFileDialog* again) {
                EXPECT_EQ(again, picker);
                again->reject();
            });
        });
        typeAndAccept(picker, QStringLiteral("pictures"), [&] { QDir(folder).removeRecursively(); });
    });
    EXPECT_EQ(pickFolder(nullptr, QString(), dir.path()), QString());
    EXPECT_TRUE(said);
    // A folder gone between the dialog's close and the answer gives nothing.
    EXPECT_EQ(pickedPath(folder, true), QString());

    // Emits the application's signal by name without really quitting, so later tests still have a
    // running application. The picker has to close itself on that signal, otherwise pickFolder
    // would not return.
    whenPickerShown([](QFileDialog*) { QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"); });
    EXPECT_EQ(pickFolder(nullptr, QString(), QString()), QString());
}

TEST(Pickers, AnExistingFileIsReplacedOnlyAfterYesAndAfterNoThePickerWaitsInItsFolder)
{
    QTemporaryDir dir, other;
    const QString target = other.filePath(QStringLiteral("自选.png"));
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QStringList asked;
    QString folderAfterNo, nameAfterNo;
    // A full path typed into the field, over an existing file: the question is
    // a window of its own over the picker; No leaves the picker in that
    // file's folder, Yes replaces.
    whenPickerShown([&](QFileDialog* picker) {
        // Each question's handler is armed before the accept that raises it. The first answer is
        // No and the second Yes, and both questions are recorded as title and text joined by a
        // bar.
        whenAsked([&, picker](QMessageBox* question) {
            asked << question->windowTitle() + u'|' + question->text();
            EXPECT_EQ(question->parentWidget(), picker);
            question->button(QMessageBox::No)->click();
            whenPickerShown([&](QFileDialog* again) {
                folderAfterNo = again->directory().absolutePath();
                nameAfterNo = fileName(again);
                whenAsked([&](QMessageBox* question) {
                    asked << question->windowTitle() + u'|' + question->text();
                    question->button(QMessageBox::Yes)->click();
                });
                // Only the bare name is typed this time. It reaches the existing file again only
                // because the picker has moved to that file's folder, not the one it started in.
                typeAndAccept(again, nameAfterNo);
            });
        });
        typeAndAccept(picker, target);
    });
    EXPECT_EQ(pickSaveFile(nullptr, QStringLiteral("保存"), dir.filePath(QStringLiteral("a.png")), threeFilters(), 0)
                  .toStdString(),
        target.toStdString());
    // Built with Qt's own translation call, so the expected text follows whichever language is
    // installed. The title is the one passed to pickSaveFile.
    const QString question = QStringLiteral("保存|")
        + QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QStringLiteral("自选.png"));
    // The same question must have been asked exactly twice, once for the full path and once for
    // the bare name.
    EXPECT_EQ(asked, QStringList(2, question));
    EXPECT_EQ(folderAfterNo.toStdString(), other.path().toStdString());
    EXPECT_EQ(nameAfterNo.toStdString(), "自选.png");
}

TEST(Pickers, APathInAFolderThatDoesNotExistKeepsThePickerOpenAndSaysWhy)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    QString said;
    bool stillOpen = false;
    whenPickerShown([&](QFileDialog* picker) {
        whenAsked([&, picker](QMessageBox* question) {
            said = question->text();
            question->button(QMessageBox::Ok)->click();
            // Comparing pointers shows that the same dialog went on, rather than a second one
            // being opened after the message.
            whenPickerShown([&, picker](QFileDialog* again) {
                stillOpen = again == picker;
                typeAndAccept(again, dir.filePath(QStringLiteral("found.png")));
            });
        });
        typeAndAccept(picker, missing + QStringLiteral("/shot.png"));
    });
    // The refused path leaves no trace in the result, which is the valid path typed afterwards.
    EXPECT_EQ(pickSaveFile(nullptr, QStringLiteral("保存"), QStringLiteral("a.png"), threeFilters(), 0).toStdString(),
        dir.filePath(QStringLiteral("found.png")).toStdString());
    EXPECT_TRUE(said.contains(QDir::toNativeSeparators(missing))) << said.toStdString();
    EXPECT_TRUE(stillOpen);
    // The picker must not create the folder in order to accept the path.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(Pickers, TheSavePickerShowsQtsOwnTextsInTheLanguage)
{
    QTranslator qt;
    // Needs Qt's Chinese catalogue in the installed translations folder. Without it the checks
    // below would meet untranslated texts, so the test stops here.
    ASSERT_TRUE(qt.load(QLocale(QStringLiteral("zh_CN")), QStringLiteral("qt"), QStringLiteral("_"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    // Installed before the picker is created, so that the dialog builds its labels and buttons
    // from the catalogue.
    QCoreApplication::installTranslator(&qt);
    QStringList texts;
    whenPickerShown([&](QFileDialog* picker) {
        for (const QLabel* label : picker->findChildren<QLabel*>())
            if (label->isVisible())
                texts << label->text();
        for (const QAbstractButton* button : picker->findChildren<QAbstractButton*>())
            if (button->isVisible())
                texts << button->text();
        picker->reject();
    });
    EXPECT_EQ(pickSaveFile(nullptr, QStringLiteral("另存"), QStringLiteral("a.pdf"), threeFilters(), 2), QString());
    // A translator applies to the whole application, so it is taken out before it goes out of
    // scope and before other tests open pickers.
    QCoreApplication::removeTranslator(&qt);
    // The ampersands mark keyboard shortcuts and are part of what text() returns. The title passed
    // in is a different word from the save button's, so that text comes from Qt.
    for (const char* text : {"文件名称(&N)：", "文件类型：", "保存(&S)", "取消"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << " in " << texts.join(u'|').toStdString();
}
