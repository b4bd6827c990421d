#include "capture/settings/native_pickers.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTimer>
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
