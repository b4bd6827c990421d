#include "capture/settings/native_pickers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace qx::shell;

namespace {

// Acts on the picker's dialog once its window is on the screen.
void whenPickerShown(std::function<void(QObject* dialog)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() != QLatin1String("qx-file-dialog") || !window->isVisible() || !window->isExposed())
                continue;
            poll->stop();
            poll->deleteLater();
            const bool save = window->property("mode").toInt() == 1;
            QObject* dialog = window->property(save ? "fileDialog" : "folderDialog").value<QObject*>();
            act(dialog);
            return;
        }
    });
    poll->start();
}

QList<FileFilter> threeFilters()
{
    return {{QStringLiteral("PNG 图片"), QStringLiteral("*.png"), QStringLiteral("png")},
        {QStringLiteral("JPEG 图片"), QStringLiteral("*.jpg"), QStringLiteral("jpg")},
        {QStringLiteral("PDF 文档"), QStringLiteral("*.pdf"), QStringLiteral("pdf")}};
}

} // namespace

TEST(Pickers, SavePickerSelectsTheClampedTypeAndReturnsTheChosenPath)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("shot.pdf"));
    int index = -1;
    QString suffix;
    QStringList filters;
    QUrl proposed;
    whenPickerShown([&](QObject* dialog) {
        index = QQmlProperty::read(dialog, QStringLiteral("selectedNameFilter.index")).toInt();
        suffix = dialog->property("defaultSuffix").toString();
        filters = dialog->property("nameFilters").toStringList();
        proposed = dialog->property("selectedFile").toUrl();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(
        pickSaveFile(nullptr, QStringLiteral("保存"), target, threeFilters(), 7).toStdString(), target.toStdString());
    EXPECT_EQ(index, 2);
    EXPECT_EQ(suffix.toStdString(), "pdf");
    EXPECT_EQ(filters.value(0).toStdString(), "PNG 图片 (*.png)");
    EXPECT_EQ(proposed, QUrl::fromLocalFile(target));

    whenPickerShown([&](QObject* dialog) {
        index = QQmlProperty::read(dialog, QStringLiteral("selectedNameFilter.index")).toInt();
        QMetaObject::invokeMethod(dialog, "reject");
    });
    EXPECT_EQ(pickSaveFile(nullptr, QString(), QStringLiteral("a.png"), threeFilters(), -1), QString());
    EXPECT_EQ(index, 0);

    // A save path whose folder is gone when the dialog closes is refused.
    const QString folder = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    whenPickerShown([&](QObject* dialog) {
        QDir(folder).removeRecursively();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(pickSaveFile(nullptr, QString(), folder + QStringLiteral("/shot.png"), QStringLiteral("PNG"),
                  QStringLiteral("png"))
                  .toStdString(),
        "");
}

TEST(Pickers, FolderPickerChecksTheFolderAndClosesWhenTheApplicationQuits)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QUrl start;
    whenPickerShown([&](QObject* dialog) {
        start = dialog->property("currentFolder").toUrl();
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(pickFolder(nullptr, QStringLiteral("选择文件夹"), dir.path()).toStdString(), folder.toStdString());
    EXPECT_EQ(start, QUrl::fromLocalFile(dir.path()));

    // A picked folder that is gone by the time the dialog closes gives nothing.
    whenPickerShown([&](QObject* dialog) {
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(folder));
        QDir(folder).removeRecursively();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(pickFolder(nullptr, QString(), dir.filePath(QStringLiteral("missing"))), QString());

    whenPickerShown([](QObject*) { QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"); });
    EXPECT_EQ(pickFolder(nullptr, QString(), QString()), QString());
}

namespace {

// The picker's window once it shows the title, on the screen.
void whenTitled(const QString& title, std::function<void(QWindow* picker)> act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, title, act] {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->objectName() != QLatin1String("qx-file-dialog") || !window->isVisible() || !window->isExposed()
                || window->title() != title)
                continue;
            poll->stop();
            poll->deleteLater();
            act(window);
            return;
        }
    });
    poll->start();
}

} // namespace

TEST(Pickers, ATypedNameIsSavedAndAnExistingFileIsReplacedOnlyAfterYes)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("自选.png"));
    // A name typed into the dialog's own field comes back as a path.
    whenTitled(QStringLiteral("保存"), [&](QWindow* picker) {
        QObject* dialog = picker->property("fileDialog").value<QObject*>();
        dialog->setProperty("currentFolder", QUrl::fromLocalFile(dir.path()));
        QObject* field = picker->findChild<QObject*>(QStringLiteral("fileNameTextField"));
        ASSERT_NE(field, nullptr);
        field->setProperty("text", QStringLiteral("自选.png"));
        QMetaObject::invokeMethod(field, "editingFinished");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(pickSaveFile(nullptr, QStringLiteral("保存"), dir.filePath(QStringLiteral("a.png")), threeFilters(), 0)
                  .toStdString(),
        target.toStdString());

    // Over an existing file: No goes back to the picker, Yes replaces.
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QStringList asked;
    const auto answer = [&](const char* button) {
        return [&asked, button](QWindow* picker) {
            asked << picker->property("overwriteText").toString();
            QObject* ask = picker->property("overwriteDialog").value<QObject*>();
            QMetaObject::invokeMethod(ask, button);
        };
    };
    const auto accept = [](QWindow* picker) {
        QMetaObject::invokeMethod(picker->property("fileDialog").value<QObject*>(), "accept");
    };
    whenTitled(QStringLiteral("保存"), [&](QWindow* picker) {
        accept(picker);
        whenTitled(QStringLiteral("确认另存为"), [&](QWindow* confirming) {
            answer("reject")(confirming);
            whenTitled(QStringLiteral("保存"), [&](QWindow* again) {
                accept(again);
                whenTitled(QStringLiteral("确认另存为"), answer("accept"));
            });
        });
    });
    EXPECT_EQ(
        pickSaveFile(nullptr, QStringLiteral("保存"), target, threeFilters(), 0).toStdString(), target.toStdString());
    EXPECT_EQ(asked, QStringList(2, QStringLiteral("自选.png 已存在。\n要替换它吗？")));

    // Closing the question's window keeps the file and cancels nothing else: the picker comes back.
    whenTitled(QStringLiteral("保存"), [&](QWindow* picker) {
        accept(picker);
        whenTitled(QStringLiteral("确认另存为"), [&](QWindow* confirming) {
            confirming->close();
            whenTitled(QStringLiteral("保存"), [](QWindow* again) {
                QMetaObject::invokeMethod(again->property("fileDialog").value<QObject*>(), "reject");
            });
        });
    });
    EXPECT_EQ(pickSaveFile(nullptr, QStringLiteral("保存"), target, threeFilters(), 0), QString());
}

TEST(Pickers, TheSavePickerShowsThePreselectedTypeAndQtsOwnTextsInTheLanguage)
{
    QTranslator qt;
    ASSERT_TRUE(qt.load(QLocale(QStringLiteral("zh_CN")), QStringLiteral("qt"), QStringLiteral("_"),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&qt);
    int shownType = -1;
    QStringList texts;
    whenTitled(QStringLiteral("另存"), [&](QWindow* picker) {
        for (QObject* child : picker->findChildren<QObject*>()) {
            const QByteArray type = child->metaObject()->className();
            if (type.startsWith("ComboBox"))
                shownType = child->property("currentIndex").toInt();
            else if ((type.startsWith("Label") || type.startsWith("Button")) && child->property("visible").toBool())
                texts << child->property("text").toString();
        }
        QMetaObject::invokeMethod(picker->property("fileDialog").value<QObject*>(), "reject");
    });
    EXPECT_EQ(pickSaveFile(nullptr, QStringLiteral("另存"), QStringLiteral("a.pdf"), threeFilters(), 2), QString());
    QCoreApplication::removeTranslator(&qt);
    EXPECT_EQ(shownType, 2);
    for (const char* text : {"文件名称", "文件类型", "保存", "取消"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text << " in " << texts.join(u'|').toStdString();
}
