/*
 * Puts a file list on the real clipboard of the running application and reads it back twice,
 * through Qt's mime data and through the platform snapshot, so both views must agree on the same
 * paths.
 */
#include "capture/settings/copy_files.h"

#include "qx/platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

TEST(CopyFiles, FilesArePutOnTheClipboardAsCopiesForFileManagers)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // An empty list leaves the clipboard's present content alone.
    qx::shell::copyFiles({});
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");

    const QStringList files{QStringLiteral("/tmp/a b.png"), QStringLiteral("/tmp/\u56fe.jpg")};
    qx::shell::copyFiles(files);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), (QList<QUrl>{QUrl::fromLocalFile(files[0]), QUrl::fromLocalFile(files[1])}));
    // The first line names the operation, then come the URLs, percent-encoded as UTF-8, with no
    // newline after the last.
    EXPECT_EQ(data->data(QStringLiteral("x-special/gnome-copied-files")).toStdString(),
        "copy\nfile:///tmp/a%20b.png\nfile:///tmp/%E5%9B%BE.jpg");

    // The snapshot reads the same list back, with the sequence of the last owner change.
    const std::optional<qx::platform::ClipboardSnapshot> snapshot
        = qx::platform::readClipboard({QStringLiteral("text/uri-list"), QStringLiteral("image/png")}, 1 << 20);
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->files, files);
    // Results keep the order of the request, and a format that is not offered still has its entry,
    // with empty bytes.
    ASSERT_EQ(snapshot->formats.size(), 2);
    EXPECT_TRUE(snapshot->formats[0].offered);
    EXPECT_FALSE(snapshot->formats[1].offered);
    EXPECT_TRUE(snapshot->formats[1].bytes.isEmpty());
}
