// The stand-in host's "clipboard_add_image": the raw picture the plug-in
// hands over really lands on the X clipboard.
#include "capture/stores/picture_write.h"
#include "tests/host/clipboard_tool.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

using namespace qx::testhost;

// Writes a small picture to a raw file, passes its path to the tool and compares what the
// clipboard then returns; a malformed file, a relative path and an empty one must each fail.
TEST(HostClipboard, ARawPictureLandsOnTheXClipboardAndBadFilesAreRefused)
{
    QTemporaryDir folder;
    QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(20, 120, 220));
    // Off centre, so a mirrored picture differs: columns 10 to 17 would land on 22 to 29. The
    // temporary painter ends with this statement, before the picture is written.
    QPainter(&picture).fillRect(10, 5, 8, 8, Qt::yellow);
    const QString path = folder.filePath(QStringLiteral("out-1.qimg"));
    ASSERT_TRUE(qx::capture::writeRawPicture(path, picture));

    const ToolAnswer answer = putPictureOnClipboard(json::Object{{"file", path.toStdString()}});
    ASSERT_FALSE(answer.failed) << answer.message;
    QImage pasted;
    QDeadlineTimer deadline(10000);
    // On timeout the image stays null and the comparison below fails.
    while (pasted.isNull() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        pasted = QGuiApplication::clipboard()->image();
    }
    // Images of different formats compare unequal, so both are converted first.
    EXPECT_EQ(pasted.convertToFormat(QImage::Format_ARGB32), picture.convertToFormat(QImage::Format_ARGB32));

    QFile junk(folder.filePath(QStringLiteral("junk.qimg")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("QIMG and nothing of a picture");
    // Closing flushes the buffered bytes before the tool reads them.
    junk.close();
    for (const std::string& file : {junk.fileName().toStdString(), std::string("relative.qimg"), std::string()})
        EXPECT_TRUE(putPictureOnClipboard(json::Object{{"file", file}}).failed) << file;
}
