/*
 * Checks how diagnostic events become JSON lines and where those lines end up. Most tests own a
 * Log on a temporary folder and call format or append directly, so limits, rotation and pruning
 * are seen without a queue. The last test goes through the process-wide functions instead: open
 * chooses the folder, record queues a line and flush waits for the writing. That state outlives a
 * test, so the log must be closed at both its start and its end.
 */
#include "capture/settings/event_log.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace qx::diagnostics;

namespace {

// Checks the newline that ends each record, then parses the line. Text that is not a JSON object
// yields an empty object, so the caller's comparisons fail rather than crash.
QJsonObject parse(const QByteArray& line)
{
    EXPECT_TRUE(line.endsWith('\n'));
    return QJsonDocument::fromJson(line).object();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the file if it is missing, without truncating one that exists, and sets its modification
// time back by the given days.
void touch(const QString& path, int daysAgo)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-daysAgo), QFileDevice::FileModificationTime));
}

} // namespace

TEST(EventLog, LinesAreSortedCompactAndShortenedToTheirLimit)
{
    QTemporaryDir dir;
    const Log log(dir.path(), {});
    const QByteArray line = log.format(QString(200, QLatin1Char('e')), {{QStringLiteral("ms"), 5}});
    // The keys come in alphabetical order, so details stands before event, and there is no space
    // between the tokens.
    EXPECT_TRUE(line.startsWith(R"({"details":{"ms":5},"event":")")) << line.constData();
    const QJsonObject object = parse(line);
    EXPECT_EQ(object.value(QStringLiteral("event")).toString().size(), 128);
    const QString time = object.value(QStringLiteral("time")).toString();
    // The form yyyy-MM-ddTHH:mm:ss.zzzZ has 10 + 1 + 12 + 1 = 24 characters.
    EXPECT_EQ(time.size(), 24);
    EXPECT_TRUE(time.endsWith(QLatin1Char('Z')));

    // A surrogate pair at the cut is left out whole.
    const QString emoji = QString(127, QLatin1Char('e')) + QString::fromUtf8("😀");
    // The emoji takes units 128 and 129, so a cut at 128 would keep half of it. The result stops
    // at 127.
    EXPECT_EQ(parse(log.format(emoji, {})).value(QStringLiteral("event")).toString().size(), 127);

    const QString big(9000, QLatin1Char('m'));
    // When details make the line too long, only a message survives, cut to 512 characters, with a
    // truncated mark. Details without a message are reduced to the mark alone.
    const QJsonObject withMessage = parse(log.format(QStringLiteral("x"), {{QStringLiteral("message"), big}}));
    EXPECT_EQ(withMessage.value(QStringLiteral("details")).toObject(),
        (QJsonObject{{QStringLiteral("message"), big.left(512)}, {QStringLiteral("truncated"), true}}));
    const QJsonObject without = parse(log.format(QStringLiteral("x"), {{QStringLiteral("data"), big}}));
    EXPECT_EQ(without.value(QStringLiteral("details")).toObject(), (QJsonObject{{QStringLiteral("truncated"), true}}));

    // With a line limit of 256 even the shortened 512-character message does not fit, so the event
    // name is replaced as well.
    const Log small(dir.path(), {1048576, 256, 7});
    const QJsonObject tiny = parse(small.format(QStringLiteral("x"), {{QStringLiteral("message"), big}}));
    EXPECT_EQ(tiny.value(QStringLiteral("event")).toString(), "truncated-event");
    EXPECT_EQ(tiny.value(QStringLiteral("details")).toObject(), (QJsonObject{{QStringLiteral("truncated"), true}}));
}

TEST(EventLog, RotatesAtTheFileLimit)
{
    QTemporaryDir dir;
    Log log(dir.path(), {1000, 256, 7});
    const QByteArray line(250, 'a');
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(log.append(line)); // exactly 1000 bytes: no rotation
    EXPECT_EQ(readAll(log.fileName(0)).size(), 1000);
    EXPECT_FALSE(QFile::exists(log.fileName(1)));
    // 1000 + 10 would pass the limit, so the full file first becomes generation 1 and the new line
    // starts an empty file.
    ASSERT_TRUE(log.append(QByteArray(10, 'b')));
    EXPECT_EQ(readAll(log.fileName(0)), QByteArray(10, 'b'));
    EXPECT_EQ(readAll(log.fileName(1)).size(), 1000);
    // Starting from 10 bytes, three lines make 760 and the fourth rotates; four lines then fill
    // 1000 and the eighth rotates again. Generation 2 exists from the first of these rotations on.
    for (int i = 0; i < 8; ++i)
        log.append(line);
    EXPECT_TRUE(QFile::exists(log.fileName(2)));
    EXPECT_EQ(QFile::permissions(log.fileName(0)) & 0x7777,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // A folder in the place of a generation stops every line.
    QFile::remove(log.fileName(1));
    ASSERT_TRUE(QDir().mkdir(log.fileName(1)));
    // The current file holds only 250 bytes, so this line would fit without a rotation and is
    // still refused.
    EXPECT_FALSE(log.append(line));
}

TEST(EventLog, PrunesByAge)
{
    QTemporaryDir dir;
    Log log(dir.path(), {});
    const QString zip = QDir(dir.path()).filePath(QStringLiteral("Quillet-diagnostics.zip"));
    touch(log.fileName(1), 8);
    touch(zip, 8);
    touch(log.fileName(2), 6);
    // The files were made after the log was constructed, so it is this append that removes the two
    // aged 8 days and keeps the one aged 6.
    ASSERT_TRUE(log.append("x\n"));
    EXPECT_FALSE(QFile::exists(log.fileName(1)));
    EXPECT_FALSE(QFile::exists(zip));
    EXPECT_TRUE(QFile::exists(log.fileName(2)));
}

TEST(EventLog, RecordGoesToTheOpenLogOnly)
{
    QTemporaryDir first;
    QTemporaryDir second;
    EXPECT_FALSE(enabled());
    record(QStringLiteral("nowhere"), {});
    open(first.path());
    EXPECT_TRUE(enabled());
    record(QStringLiteral("ui-stall"), {{QStringLiteral("stall"), 1}});
    open(QString()); // the queued line still reaches the first folder
    EXPECT_FALSE(enabled());
    record(QStringLiteral("dropped"), {});
    open(second.path());
    record(QStringLiteral("second"), {});
    // Lines are written from a queue, so the files may be read only after it has drained.
    ASSERT_TRUE(flush(2000));
    const QByteArray one = readAll(QDir(first.path()).filePath(QStringLiteral("diagnostics/events.jsonl")));
    EXPECT_TRUE(one.contains("\"event\":\"ui-stall\"")) << one.constData();
    EXPECT_EQ(one.count('\n'), 1);
    const QByteArray two = readAll(QDir(second.path()).filePath(QStringLiteral("diagnostics/events.jsonl")));
    EXPECT_TRUE(two.contains("\"event\":\"second\"")) << two.constData();
    EXPECT_EQ(two.count('\n'), 1);
    // Closes the process-wide log before the temporary folders are removed.
    open(QString());
}
