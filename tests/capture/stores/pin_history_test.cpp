/*
 * Feeds PinHistory entries with hand-picked times and checks which stay, in what order and under
 * which version. Ids count up from 1 and serve as the handle for later calls; 0 is the answer to a
 * refusal. The sort key is the time of use or, where that is 0, of creation, and limit and byte
 * budget both drop entries from the old end. A version number ties an encoded PNG to the picture
 * it was made from.
 */
#include "capture/stores/pin_history.h"

#include <gtest/gtest.h>

using namespace qx::capture;

namespace {

QImage picture(int side, QRgb colour = qRgb(1, 2, 3))
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

PinHistory::Entry shot(std::int64_t created, std::int64_t used = 0)
{
    PinHistory::Entry entry;
    entry.picture = picture(2);
    entry.created = created;
    entry.used = used;
    return entry;
}

std::vector<std::int64_t> ids(const PinHistory& history)
{
    std::vector<std::int64_t> list;
    for (const auto& entry : history.entries())
        list.push_back(entry.id);
    return list;
}

} // namespace

TEST(PinHistory, KeepsTheNewestByUseOrCreation)
{
    PinHistory history;
    for (int i = 1; i <= 21; ++i)
        EXPECT_EQ(history.add(shot(1000 + i)), i);
    EXPECT_EQ(history.entries().size(), 20u);
    EXPECT_FALSE(history.findEntry(1));

    // A pin closed just now counts as newest by use.
    history.update(2, 5000, QImage(), QByteArray());
    // 5000 beats the creation times up to 1021, so id 2 leads by use; by creation its 1002 puts it
    // behind 21.
    EXPECT_EQ(history.latest()->id, 2);
    history.setOrder(PinHistory::Order::ByCreation);
    EXPECT_EQ(history.latest()->id, 21);
    // The predicate names entries to pass over, not ones to choose.
    EXPECT_EQ(history.latest([](std::int64_t id) { return id == 21; })->id, 20);
    history.setOrder(PinHistory::Order::ByUse);
    history.setLimit(3);
    EXPECT_EQ(ids(history), (std::vector<std::int64_t>{2, 21, 20}));
}

TEST(PinHistory, EqualKeysFavourTheLargerId)
{
    PinHistory history;
    history.setLimit(2);
    history.add(shot(10));
    history.add(shot(10));
    history.add(shot(10));
    EXPECT_EQ(ids(history), (std::vector<std::int64_t>{3, 2}));
}

TEST(PinHistory, BudgetDropsTheOldestButNeverTheLastOne)
{
    PinHistory history;
    history.setBudget(100);
    for (int i = 1; i <= 3; ++i) {
        auto entry = shot(i);
        entry.png = QByteArray(40, 'x');
        history.add(entry);
    }
    // Three PNGs of 40 bytes exceed 100, so id 1 goes and 80 remain. The 500-byte entry then
    // pushes out both others and stays although it is over the budget itself; the total leaves the
    // decoded picture out.
    EXPECT_EQ(ids(history), (std::vector<std::int64_t>{3, 2}));
    auto big = shot(10);
    big.project = QByteArray(500, 'p');
    history.add(big);
    EXPECT_EQ(ids(history), (std::vector<std::int64_t>{4}));
    EXPECT_EQ(history.totalBytes(), 500);
}

TEST(PinHistory, PngHandoffOnlyForTheCurrentVersion)
{
    PinHistory history;
    const std::int64_t id = history.add(shot(1));
    const QByteArray first = encodePng(history.findEntry(id)->picture);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(history.setPicture(id, picture(3, qRgb(9, 9, 9)), "proj"), 2);
    // setPicture has made this version 2 meanwhile, so the PNG of version 1 is dropped and the
    // newer picture stays.
    history.storePng(id, 1, first);
    EXPECT_TRUE(history.findEntry(id)->png.isEmpty());
    EXPECT_FALSE(history.findEntry(id)->picture.isNull());

    history.storePng(id, 2, encodePng(picture(3, qRgb(9, 9, 9))));
    const PinHistory::Entry* entry = history.findEntry(id);
    // A matching PNG takes the place of the decoded picture, and image() decodes it when asked.
    EXPECT_TRUE(entry->picture.isNull());
    EXPECT_EQ(entry->image().pixel(1, 1), qRgb(9, 9, 9));
    EXPECT_EQ(entry->project, QByteArray("proj"));
    EXPECT_EQ(history.setPicture(id, QImage(), {}), 0);
    EXPECT_EQ(history.setPicture(0, picture(1), {}), 0);
}

TEST(PinHistory, HistoryNamesReplaceTheirEntry)
{
    PinHistory history;
    auto entry = shot(1);
    entry.historyName = QStringLiteral("1700000000000");
    entry.kind = 4;
    const std::int64_t id = history.add(entry);
    // A known history name updates the entry in place: the id stays, the version rises, the new
    // text counts, but kind 0 does not wipe the 4.
    entry.kind = 0;
    entry.text = QStringLiteral("again");
    EXPECT_EQ(history.add(entry), id);
    ASSERT_EQ(history.entries().size(), 1u);
    EXPECT_EQ(history.versionOf(id), 2);
    EXPECT_EQ(history.findEntry(id)->kind, 4);
    EXPECT_EQ(history.findEntry(id)->text, QStringLiteral("again"));
    EXPECT_TRUE(history.containsHistoryName(QStringLiteral("1700000000000")));
    EXPECT_FALSE(history.containsHistoryName(QString()));
    EXPECT_EQ(history.lastOfKind(4), id);
    EXPECT_FALSE(history.lastOfKind(0));
}

TEST(PinHistory, UpdateLimitsAndRefusals)
{
    PinHistory history;
    const std::int64_t id = history.add(shot(1));
    // A use time of 0 is replaced by a current one, and without picture or project the version
    // stays 1.
    history.update(id, 0, QImage(), QByteArray(), QPoint(5, 6), QStringLiteral("/a.png"));
    const PinHistory::Entry* entry = history.findEntry(id);
    EXPECT_GT(entry->used, 1);
    EXPECT_EQ(entry->position2, QPoint(5, 6));
    EXPECT_EQ(entry->sourcePath, QStringLiteral("/a.png"));
    EXPECT_EQ(entry->version, 1);
    history.update(id, 7, picture(4), QByteArray());
    EXPECT_EQ(history.findEntry(id)->version, 2);
    EXPECT_EQ(history.findEntry(id)->used, 7);

    EXPECT_EQ(history.add(PinHistory::Entry()), 0);
    history.setLimit(150);
    EXPECT_EQ(history.limit(), 100);
    // Limits are held between 0 and 100; at 0 the history empties itself and add() refuses even a
    // good entry.
    history.setLimit(-3);
    EXPECT_EQ(history.limit(), 0);
    EXPECT_TRUE(history.entries().empty());
    EXPECT_EQ(history.add(shot(1)), 0);
    EXPECT_FALSE(history.latest());
}

TEST(PinHistory, OrderTextsAndPngCoding)
{
    EXPECT_EQ(pinHistoryOrderFromText(QStringLiteral("  CREATED ")), PinHistory::Order::ByCreation);
    EXPECT_EQ(pinHistoryOrderFromText(QStringLiteral("closed")), PinHistory::Order::ByUse);
    // Unknown text falls back to ordering by use.
    EXPECT_EQ(pinHistoryOrderFromText(QStringLiteral("x")), PinHistory::Order::ByUse);
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
    EXPECT_TRUE(decodePng(QByteArray()).isNull());
    EXPECT_TRUE(decodePng("not a png").isNull());
    QImage clear(3, 3, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 0, 0));
    EXPECT_EQ(qAlpha(decodePng(encodePng(clear)).pixel(1, 1)), 0);
}
