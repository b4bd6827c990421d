/*
 * Puts known contents on the clipboard from a separate process and checks what
 * readClipboardPicture makes of them, then checks picture files, places near the cursor and text
 * drawn as a picture against worked values. The clipboard tests go through ClipboardOwner, whose
 * constructor waits until this application sees the new contents, so a read can follow at once.
 * The owner made last holds the clipboard and has to live until the read is done. The clipboard
 * and its sequence number belong to the whole desktop session, so another program copying
 * meanwhile would disturb these tests.
 */
#include "capture/shell/picture_utilities.h"

#include "qx/platform/clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <thread>

using namespace qx::captureplugin;

namespace {

QByteArray encoded(QColor color, const char* format, QSize size = QSize(4, 3))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// Another program that owns the clipboard with the given formats.
class ClipboardOwner {
public:
    // Each format is handed to the helper program as name=path, with its bytes in a numbered file.
    // The files are closed at the end of each turn, so they are complete before the helper starts.
    ClipboardOwner(const QList<std::pair<QString, QByteArray>>& formats)
    {
        QStringList arguments;
        for (qsizetype i = 0; i < formats.size(); ++i) {
            const QString path = dir_.filePath(QString::number(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(formats[i].second);
            arguments << formats[i].first + QLatin1Char('=') + path;
        }
        // Each owner carries its own number as a marker, so contents left by an earlier owner with
        // the same formats cannot pass for the new ones.
        static int owners = 0;
        const QByteArray marker = QByteArray::number(++owners);
        arguments << QStringLiteral("application/x-test-owner=") + file(QStringLiteral("marker"), marker);
        // Read before the helper starts; taken later, it might already include the change that is
        // waited for below.
        const std::uint32_t before = qx::platform::clipboardSequenceNumber();
        process_.start(QCoreApplication::applicationDirPath() + QStringLiteral("/clipboard_owner"), arguments);
        EXPECT_TRUE(process_.waitForReadyRead(20000));
        EXPECT_EQ(process_.readLine().trimmed(), "ready");
        // Until this application's clipboard shows the new owner's contents and
        // the owner change has been counted (the count follows its own event).
        QDeadlineTimer deadline(20000);
        auto current = [] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data ? data->data(QStringLiteral("application/x-test-owner")) : QByteArray();
        };
        // The contents and the count arrive by separate events in either order, so both must have
        // changed. The checks after the loop tell a timeout from success.
        while ((current() != marker || qx::platform::clipboardSequenceNumber() == before) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_EQ(current(), marker);
        EXPECT_NE(qx::platform::clipboardSequenceNumber(), before);
    }
    // Closing the helper's standard input is its signal to end; it is killed only when it has not
    // ended after 20 seconds.
    ~ClipboardOwner()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(20000))
            process_.kill();
    }
    // The file lives in this owner's temporary folder and is deleted with it, so the owner must
    // outlive every use of the path.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
        return path;
    }

private:
    // Declared before the process so that it is destroyed after it: the helper's files stay in
    // place while it runs.
    QTemporaryDir dir_;
    QProcess process_;
};

QByteArray uriList(const QStringList& paths)
{
    QByteArray list;
    // The text/uri-list format ends each line with CR LF, the last one too.
    for (const QString& path : paths)
        list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    return list;
}

} // namespace

TEST(ClipboardPicture, NamedFormatsComeFirstAndOwnCopiesAreRecognised)
{
    // The two pictures differ in colour so that the result shows which format was read: red means
    // PNG was taken before image/bmp. The origin record is given its length of 11 because it holds
    // a NUL; only "shot-7" before that NUL has to match.
    ClipboardOwner owner(
        {{QStringLiteral("PNG"), encoded(Qt::red, "png")}, {QStringLiteral("image/bmp"), encoded(Qt::blue, "bmp")},
            {QLatin1String(imageOriginFormat), QByteArray("shot-7\0junk", 11)}});
    ClipboardPicture read = readClipboardPicture(QString(), 0);
    ASSERT_EQ(read.kind, ClipboardPicture::Picture);
    EXPECT_EQ(read.picture.pixelColor(0, 0).rgb(), QColor(Qt::red).rgb());
    EXPECT_NE(read.sequence, 0u);
    EXPECT_TRUE(read.sourceFile.isEmpty());

    // By the origin record, whatever the sequence number says.
    EXPECT_EQ(readClipboardPicture(QStringLiteral("shot-7"), read.sequence + 5).kind, ClipboardPicture::OwnCopy);
    // By the sequence number.
    EXPECT_EQ(readClipboardPicture(QStringLiteral("other"), read.sequence).kind, ClipboardPicture::OwnCopy);
    // With neither the origin nor the number matching, the same contents are an ordinary picture
    // again.
    EXPECT_EQ(readClipboardPicture(QStringLiteral("other"), read.sequence + 5).kind, ClipboardPicture::Picture);

    // The same read from a worker thread, served by the GUI thread.
    ClipboardPicture fromWorker;
    // The GUI thread must run its event loop while the worker reads, or the read could not be
    // served. The quit is queued to that loop, so it is not lost even if the worker finishes
    // before exec() starts. The result is looked at only after the join.
    QEventLoop loop;
    std::thread worker([&] {
        fromWorker = readClipboardPicture(QString(), 0);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    EXPECT_EQ(fromWorker.kind, ClipboardPicture::Picture);
    EXPECT_EQ(fromWorker.picture.size(), QSize(4, 3));
}

TEST(ClipboardPicture, OriginRecordsOver128BytesAreIgnored)
{
    // The record is one byte over the limit and equals the identifier asked for, so only its
    // length can keep this from being an own copy.
    ClipboardOwner owner({{QStringLiteral("image/png"), encoded(Qt::green, "png")},
        {QLatin1String(imageOriginFormat), QByteArray(129, 'o')}});
    EXPECT_EQ(readClipboardPicture(QString(129, QLatin1Char('o')), 0).kind, ClipboardPicture::Picture);
}

TEST(ClipboardPicture, FilesTextAndBrokenPictures)
{
    {
        // This owner offers no formats of its own and only lends its folder; the second owner then
        // takes the clipboard. The text file comes first in the list, so the read has to pass over
        // it to reach the photo.
        ClipboardOwner owner({});
        const QString text = owner.file(QStringLiteral("notes.txt"), "just text");
        const QString jpeg = owner.file(QStringLiteral("photo.jpg"), encoded(Qt::white, "jpeg", QSize(30, 20)));
        ClipboardOwner files({{QStringLiteral("text/uri-list"), uriList({text, jpeg})}});
        const ClipboardPicture read = readClipboardPicture(QString(), 0);
        ASSERT_EQ(read.kind, ClipboardPicture::Picture);
        EXPECT_EQ(read.sourceFile, jpeg);
        EXPECT_EQ(read.picture.size(), QSize(30, 20));
        EXPECT_FALSE(read.scaled);
    }
    {
        ClipboardOwner owner({});
        const QString text = owner.file(QStringLiteral("notes.txt"), "just text");
        ClipboardOwner both(
            {{QStringLiteral("text/uri-list"), uriList({text})}, {QStringLiteral("text/plain"), "some words"}});
        // A file list without a picture gives Nothing even though plain text is offered beside it;
        // the text is not used as a fallback.
        EXPECT_EQ(readClipboardPicture(QString(), 0).kind, ClipboardPicture::Nothing);
    }
    {
        ClipboardOwner words({{QStringLiteral("text/plain"), "  some words \n"}});
        const ClipboardPicture read = readClipboardPicture(QString(), 0);
        EXPECT_EQ(read.kind, ClipboardPicture::Text);
        // Blanks and the line end around the words are kept, while text of blanks alone, as below,
        // counts as Nothing.
        EXPECT_EQ(read.text, QStringLiteral("  some words \n"));
    }
    {
        ClipboardOwner broken({{QStringLiteral("image/bmp"), "BM broken"}});
        // Bytes offered as a picture that do not decode are told apart from a clipboard with
        // nothing usable.
        EXPECT_EQ(readClipboardPicture(QString(), 0).kind, ClipboardPicture::Unreadable);
    }
    {
        ClipboardOwner blank({{QStringLiteral("text/plain"), " \n "}});
        EXPECT_EQ(readClipboardPicture(QString(), 0).kind, ClipboardPicture::Nothing);
    }
}

TEST(PictureFiles, LargeFilesAreScaledToSixtyMillionPixels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(Qt::red, "png", QSize(40, 30)));
    file.close();
    EXPECT_EQ(pictureFileSize(path), QSize(40, 30));
    EXPECT_FALSE(pictureFileSize(dir.filePath(QStringLiteral("none.png"))).isValid());
    // Starts as true so that the check below proves the call has written false.
    bool scaled = true;
    EXPECT_EQ(initialPinSize(path, &scaled).size(), QSize(40, 30));
    EXPECT_FALSE(scaled);
    EXPECT_EQ(readPictureFile(path).size(), QSize(40, 30));

    // Above 60,000,000 pixels the longer side is bound: lround(10000 x sqrt(0.75)) = 8660 for 10000 x 8000.
    EXPECT_EQ(initialPinBound(QSize(10000, 8000)), 8660);
    EXPECT_EQ(initialPinBound(QSize(8000, 10000)), 8660);
    EXPECT_EQ(initialPinBound(QSize(6000, 10000)), 0);
    // 6001 x 10000 is 60,010,000 pixels, just over the limit: 10000 x sqrt(60,000,000 /
    // 60,010,000) is about 9999.2, so 9999. The line above is exactly at the limit and gives 0,
    // which means no bound, as does an invalid size.
    EXPECT_EQ(initialPinBound(QSize(6001, 10000)), 9999);
    EXPECT_EQ(initialPinBound(QSize()), 0);
}

TEST(PicturePlaces, CascadeAndCentre)
{
    // The point sits on the last column of the work area, so the cascade has to go left while
    // still going down. A step is 32 pixels at 96 DPI: two steps give 64 each way. At 144 DPI one
    // step is 48.
    CursorPlace place{QPoint(1919, 500), QRect(0, 0, 1920, 1040), 96, true};
    EXPECT_EQ(cascadePlace(place, 0).point, place.point);
    EXPECT_EQ(cascadePlace(place, 2).point, QPoint(1919 - 64, 564));
    place.dpi = 144;
    EXPECT_EQ(cascadePlace(place, 1).point, QPoint(1919 - 48, 548));
    place.point = QPoint(10, 1030);
    // 100 steps of 48 are 4800 pixels, far past the area both ways: right from 10 stops at 1919,
    // and up from 1030 stops at 0.
    EXPECT_EQ(cascadePlace(place, 100).point, QPoint(1919, 0)); // clamped into the work area
    // With an empty work area there is nothing to clamp to, and the point stays as it is.
    EXPECT_EQ(cascadePlace({QPoint(5, 5), QRect(), 96, true}, 3).point, QPoint(5, 5));

    QImage picture(5, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const PlacedPicture placed = centeredPicture(picture, {QPoint(100, 100), QRect(0, 0, 800, 600), 96, true});
    // Half the size is taken in whole pixels: 5 / 2 and 4 / 2 are both 2, so the corner is 100 - 2
    // each way.
    EXPECT_EQ(placed.topLeft, QPoint(98, 98));
    EXPECT_EQ(placed.hotPoint, QPoint(100, 100));
    // The format follows the pixels, not the source format: a wholly opaque ARGB picture becomes
    // RGB32, and one pixel with alpha 10 is enough to keep the alpha channel.
    EXPECT_EQ(placed.picture.format(), QImage::Format_RGB32);
    picture.setPixelColor(0, 0, QColor(0, 0, 0, 10));
    EXPECT_EQ(centeredPicture(picture, {QPoint(0, 0), QRect(0, 0, 8, 6), 96, true}).picture.format(),
        QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(centeredPicture(QImage(), {QPoint(0, 0), QRect(0, 0, 8, 6), 96, true}).picture.isNull());
    EXPECT_TRUE(centeredPicture(picture, {}).picture.isNull());

    const CursorPlace here = cursorPlace();
    EXPECT_TRUE(here.valid);
    EXPECT_TRUE(here.workArea.contains(here.point));

    // A condition that is false at the first poll gives false. One that holds for two polls and
    // ends at the third gives true, with no poll after that.
    EXPECT_FALSE(waitWhile([] { return false; }, 1000));
    int polls = 0;
    EXPECT_TRUE(waitWhile([&] { return ++polls < 3; }, 60000));
    EXPECT_EQ(polls, 3);
}

TEST(TextPicture, LinesWrapTruncationAndBoxes)
{
    EXPECT_TRUE(textPicture(QStringLiteral(" \r\n\t "), 96, {}).picture.isNull());

    const TextPicture two = textPicture(QStringLiteral("ab\r\ncd"), 96, {});
    // CR LF counts as one line break; taken as two, it would leave an empty line between these.
    ASSERT_EQ(two.lines.size(), 2);
    EXPECT_EQ(two.lines[0].text, QStringLiteral("ab"));
    EXPECT_EQ(two.lines[1].text, QStringLiteral("cd"));
    EXPECT_EQ(two.picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(two.picture.pixelColor(0, 0), QColor(251, 251, 251));
    // Boxes start at the padding and lie one line step apart; positions run left to right.
    const QRectF first = two.lines[0].corners.boundingRect();
    const QRectF second = two.lines[1].corners.boundingRect();
    EXPECT_NEAR(first.left(), 14, 1);
    EXPECT_GT(second.top(), first.top());
    ASSERT_EQ(two.lines[0].positions.size(), 2);
    EXPECT_LT(two.lines[0].positions[0].x, two.lines[0].positions[1].x);
    EXPECT_EQ(two.lines[0].positions[1].index, 1);

    // 2100 characters keep 2000 and draw the ellipsis row below the text.
    const TextPicture longText = textPicture(QString(2100, QLatin1Char('x')), 96, {});
    qsizetype kept = 0;
    for (const auto& line : longText.lines)
        kept += line.text.size();
    EXPECT_EQ(kept, 2000);
    const double lastBottom = longText.lines.back().corners.boundingRect().bottom();
    EXPECT_GT(longText.picture.height() - 10 - lastBottom, 10); // room for the "…" row

    QStringList sixty;
    for (int i = 0; i < 60; ++i)
        sixty << QStringLiteral("line %1").arg(i);
    const TextPicture many = textPicture(sixty.join(QLatin1Char('\n')), 96, {});
    EXPECT_EQ(many.lines.size(), 50);
    EXPECT_EQ(many.lines.back().text, QStringLiteral("line 49"));

    // Dark look, a half-transparent background blended over it, and twice the DPI.
    TextPictureLook dark;
    dark.dark = true;
    dark.background = QColor(255, 0, 0, 128);
    const TextPicture big = textPicture(QStringLiteral("ab"), 192, dark);
    const QColor corner = big.picture.pixelColor(0, 0);
    // Alpha 128 of 255 is about half. The dark base gives about 21 to each channel and the red
    // background adds 128 to red only: 128 + 21 = 149, and green stays at 21.
    EXPECT_NEAR(corner.red(), 149, 2);
    EXPECT_NEAR(corner.green(), 21, 2);
    // The left padding of 14 pixels at 96 DPI doubles at 192.
    EXPECT_NEAR(big.lines[0].corners.boundingRect().left(), 28, 1);
}
