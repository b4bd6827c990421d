/*
 * Reads the X11 clipboard through readClipboard() on a worker thread while the GUI thread keeps
 * its event loop running. A ClipboardOwner plays the other program: it offers bytes under target
 * names and hands large ones over in pieces, the INCR way. Each test sets up an owner, or the
 * application's own copy, then calls readOnWorker() and compares the snapshot with what was
 * offered. The same call measures how long the GUI thread went without a timer beat, so a transfer
 * that blocks it shows up as a gap.
 */
#include "tests/support/clipboard_owner.h"

#include "qx/platform/clipboard.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <thread>

namespace qx::platform {
namespace {

using testsupport::ClipboardOwner;
using namespace std::chrono_literals;

// An empty snapshot means that the read as a whole failed, as at the deadline. A value that is
// merely over the limit still yields a snapshot, with a flag on that value.
struct WorkerRead {
    std::optional<ClipboardSnapshot> snapshot;
    qint64 longestGapMs = 0; // between two beats of a timer on the GUI thread
    qint64 elapsedMs = 0;
};

// Reads on a worker thread, as the plug-in does, while the GUI thread runs its
// event loop with a 5 ms timer beating.
WorkerRead readOnWorker(const QStringList& names, qint64 maxBytes, std::chrono::milliseconds timeout = 60s)
{
    WorkerRead result;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 lastBeat = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        // Beats at 5, 10 and 130 ms give a longest gap of 120: a blocked event loop delivers its
        // timer late.
        result.longestGapMs = std::max(result.longestGapMs, clock.elapsed() - lastBeat);
        lastBeat = clock.elapsed();
    });
    beat.start(5);
    std::thread worker([&] {
        result.snapshot = readClipboard(names, maxBytes, timeout);
        // Queued, so that quit runs inside the loop. A direct call from a worker that finished
        // before exec() started would be lost, and the loop would then never end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    // Counts the stretch after the last beat too; a stall at the very end would otherwise go
    // unseen.
    result.longestGapMs = std::max(result.longestGapMs, clock.elapsed() - lastBeat);
    result.elapsedMs = clock.elapsed();
    return result;
}

// Seeded text of ASCII and CJK characters, `bytes` long in UTF-8.
QByteArray generatedText(qsizetype bytes)
{
    // The fixed seed gives the same text on every run.
    std::mt19937 random(103);
    QByteArray text;
    text.reserve(bytes);
    const QByteArray wide = QStringLiteral("\u6587").toUtf8();
    // Stops while fewer than 3 bytes are free, the size of the wide character, so none is cut in
    // half. The 0 to 2 bytes left are filled with z, which makes the length exact.
    while (text.size() + 3 <= bytes) {
        // Of 64 values one gives a line break, seven the wide character and 56 a letter.
        const unsigned pick = random() % 64;
        if (pick == 0)
            text.append('\n');
        else if (pick < 8)
            text.append(wide);
        else
            text.append(char('a' + pick % 26));
    }
    text.append(bytes - text.size(), 'z');
    return text;
}

TEST(ClipboardRead, AHugeTextArrivesWholeByIncrWhileTheGuiThreadKeepsRunning)
{
    const QByteArray text = generatedText(200 * 1000 * 1000);
    const QString expected = QString::fromUtf8(text);
    ClipboardOwner owner({{"UTF8_STRING", text}});
    ASSERT_TRUE(owner.owns());

    // The limit is 268,435,456 bytes, above the 200,000,000 of the text, so the size flag must
    // stay off.
    const WorkerRead read = readOnWorker({}, 256 * 1024 * 1024);
    ASSERT_TRUE(read.snapshot);
    EXPECT_FALSE(read.snapshot->textTooBig);
    EXPECT_EQ(read.snapshot->text.size(), expected.size());
    // Compared inside EXPECT_TRUE so that a failure does not print both huge texts.
    EXPECT_TRUE(read.snapshot->text == expected);
    // Responsiveness, not speed: the GUI thread is never held up by the transfer.
    EXPECT_LT(read.longestGapMs, 100) << "read in " << read.elapsedMs << " ms";
    std::printf("200 MB read in %lld ms, longest GUI gap %lld ms\n", read.elapsedMs, read.longestGapMs);
}

TEST(ClipboardRead, ValuesOverTheLimitAreRefusedWithoutReadingThem)
{
    // Both INCR rows send 3,145,728 bytes against a limit of 1,048,576. The second announces just
    // 1000, so the announcement cannot give it away and the bytes must be counted as they arrive.
    // In the last row 100,000 bytes fit into one piece of 1,048,576 but exceed the limit of
    // 10,000.
    struct Case {
        const char* what;
        int pieceBytes;
        qsizetype size;
        qint64 limit;
        qint64 announced;
    };
    const Case cases[] = {
        {"INCR, announced over the limit", 1 << 16, 3 << 20, 1 << 20, -1},
        {"INCR, announced under the limit and sent over it", 1 << 16, 3 << 20, 1 << 20, 1000},
        {"one property", 1 << 20, 100000, 10000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray text = generatedText(c.size);
        ClipboardOwner owner({{"UTF8_STRING", text, c.announced}, {"image/png", text, c.announced}}, c.pieceBytes);
        ASSERT_TRUE(owner.owns());
        const WorkerRead read = readOnWorker({QStringLiteral("image/png")}, c.limit);
        ASSERT_TRUE(read.snapshot);
        EXPECT_TRUE(read.snapshot->textTooBig);
        EXPECT_TRUE(read.snapshot->text.isEmpty());
        ASSERT_EQ(read.snapshot->formats.size(), 1);
        // Too big is not the same as absent: the format stays offered, but no part of its bytes is
        // handed out.
        EXPECT_TRUE(read.snapshot->formats[0].offered);
        EXPECT_TRUE(read.snapshot->formats[0].tooBig);
        EXPECT_TRUE(read.snapshot->formats[0].bytes.isEmpty());
    }
    // A value just at the limit is whole.
    const QByteArray text = generatedText(1 << 20);
    // The text arrives in 65,536-byte pieces, 16 of them, and its total equals the limit exactly.
    ClipboardOwner owner({{"UTF8_STRING", text}}, 1 << 16);
    const WorkerRead read = readOnWorker({}, 1 << 20);
    ASSERT_TRUE(read.snapshot);
    EXPECT_FALSE(read.snapshot->textTooBig);
    EXPECT_TRUE(read.snapshot->text == QString::fromUtf8(text));
}

TEST(ClipboardRead, AnOwnerThatStopsMidTransferFailsAtTheDeadlineAndTheNextReadWorks)
{
    {
        // The inner scope destroys the stalled owner before the next one takes the clipboard.
        ClipboardOwner owner({{"UTF8_STRING", generatedText(4 << 20)}}, 1 << 16, 3);
        ASSERT_TRUE(owner.owns());
        // The limit of 1 GiB is far above the 4 MiB text, so it is the 1500 ms deadline that ends
        // this read.
        const WorkerRead read = readOnWorker({}, 1 << 30, 1500ms);
        EXPECT_FALSE(read.snapshot);
        EXPECT_GE(read.elapsedMs, 1500);
        EXPECT_LT(read.longestGapMs, 100);
    }
    ClipboardOwner owner({{"UTF8_STRING", QByteArray("after")}});
    const WorkerRead read = readOnWorker({}, 1 << 20);
    ASSERT_TRUE(read.snapshot);
    EXPECT_EQ(read.snapshot->text, QStringLiteral("after"));
}

TEST(ClipboardRead, PicturesAndFileListsOfAnotherProgramStillRead)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QByteArray big = generatedText(3 << 20); // by INCR
    // Of these four lines two become files: the comment and the https address are dropped, and
    // percent escapes are decoded.
    const QByteArray uris
        = "# copied\r\nfile:///tmp/a%20b.png\r\nhttps://example.org/x\r\nfile:///tmp/%E5%9B%BE.jpg\r\n";
    ClipboardOwner owner({{"image/png", png}, {"BMP", big}, {"text/uri-list", uris}}, 1 << 20);
    ASSERT_TRUE(owner.owns());

    const WorkerRead read
        = readOnWorker({QStringLiteral("PNG"), QStringLiteral("image/png"), QStringLiteral("BMP")}, 16 << 20);
    ASSERT_TRUE(read.snapshot);
    const QList<ClipboardFormat>& formats = read.snapshot->formats;
    // One entry per requested name, in the order asked for. PNG has an entry although the owner
    // lacks it, and is not answered from image/png.
    ASSERT_EQ(formats.size(), 3);
    EXPECT_FALSE(formats[0].offered);
    EXPECT_TRUE(formats[1].offered);
    EXPECT_EQ(formats[1].bytes, png);
    EXPECT_EQ(QImage::fromData(formats[1].bytes).size(), picture.size());
    EXPECT_EQ(formats[2].bytes, big);
    EXPECT_EQ(read.snapshot->files, (QStringList{QStringLiteral("/tmp/a b.png"), QStringLiteral("/tmp/\u56fe.jpg")}));
    EXPECT_TRUE(read.snapshot->text.isEmpty());
}

// The application's own copy is served by its GUI thread while a worker reads it.
TEST(ClipboardRead, TheApplicationsOwnFilesReadBackFromAWorker)
{
    const QStringList files{QStringLiteral("/tmp/own.png")};
    ASSERT_TRUE(setClipboardFiles(files));
    const WorkerRead read = readOnWorker({QStringLiteral("x-special/gnome-copied-files")}, 1 << 20);
    ASSERT_TRUE(read.snapshot);
    EXPECT_EQ(read.snapshot->files, files);
    ASSERT_EQ(read.snapshot->formats.size(), 1);
    // The first line names the operation and the URI follows without a line break at the end.
    EXPECT_EQ(read.snapshot->formats[0].bytes, QByteArray("copy\nfile:///tmp/own.png"));
}

} // namespace
} // namespace qx::platform

// The application object must exist before the tests run, since the clipboard, the timer and the
// event loop depend on it.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
