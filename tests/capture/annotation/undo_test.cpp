/*
 * Applies edit commands to a bare document, either through an undo stack or by calling apply and
 * revert directly. The stack decides when a command merges with the one before it, drops the redo
 * tail and limits the history; the commands change the document and return a description of what
 * needs repainting. The times passed to the stack are plain numbers, so the merge window is tested
 * without waiting. Several cases compare whole documents, so a revert has to restore order and
 * counters as well as the items.
 */
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/undo_commands.h"

#include <gtest/gtest.h>

using namespace qx::capture::annot;

namespace {

Item rect(QRect r, int id = 0, Fill fill = Fill::None)
{
    Item item;
    item.id = id;
    item.points = rectPoints(r);
    item.style.fill = fill;
    return item;
}

// Adding through the real command hands out ids from 1 and puts the items in their proper order.
// The stack is local and dropped here, so the caller's own stack starts with no history.
Document withItems(QList<Item> items)
{
    Document d;
    d.canvas = QSize(1000, 1000);
    UndoStack stack;
    stack.run(std::make_unique<AddItems>(std::move(items)), d, 0);
    return d;
}

} // namespace

TEST(UndoStack, MergesWithinTheWindow)
{
    Document d = withItems({rect(QRect(10, 10, 20, 20))});
    UndoStack stack;
    stack.run(std::make_unique<MoveItems>(QList<std::uint32_t>{1}, QPoint(1, 0)), d, 1000);
    // A gap of 700 still merges; the next push comes 701 after this one and starts a second step.
    stack.run(std::make_unique<MoveItems>(QList<std::uint32_t>{1}, QPoint(1, 0)), d, 1700);
    EXPECT_EQ(stack.size(), 1);
    stack.run(std::make_unique<MoveItems>(QList<std::uint32_t>{1}, QPoint(1, 0)), d, 2401);
    EXPECT_EQ(stack.size(), 2);
    EXPECT_EQ(d.items[0].points[0], QPointF(13, 10));
    // The last step alone goes back, x 13 to 12; the second undo takes both merged moves at once,
    // 12 to 10.
    stack.undo(d);
    EXPECT_EQ(d.items[0].points[0], QPointF(12, 10));
    stack.undo(d);
    EXPECT_EQ(d.items[0].points[0], QPointF(10, 10));
    // After an undo the next push never merges and the redo tail is gone.
    stack.redo(d);
    // The redo restored only the first step, so this push replaces the second one and the size
    // stays 2.
    stack.run(std::make_unique<MoveItems>(QList<std::uint32_t>{1}, QPoint(0, 5)), d, 2500);
    EXPECT_EQ(stack.size(), 2);
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.undoLabel(), QStringLiteral("移动"));
}

TEST(UndoStack, KeepsTwoHundredSteps)
{
    Document d = withItems({rect(QRect(10, 10, 20, 20))});
    UndoStack stack;
    for (int i = 0; i < 201; ++i) {
        auto move = std::make_unique<MoveItems>(QList<std::uint32_t>{1}, QPoint(1, 0));
        // Keeps the 201 moves apart, so that one has to fall off the history. That is the oldest:
        // x rises from 10 to 211, and 200 undos bring it back to 11 only.
        move->mergeable = false;
        stack.run(std::move(move), d, i * 1000);
    }
    EXPECT_EQ(stack.size(), 200);
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(stack.undo(d).ids.isEmpty());
    EXPECT_FALSE(stack.canUndo());
    EXPECT_EQ(d.items[0].points[0], QPointF(11, 10));
}

TEST(Commands, AddItemsKeepsIdsOnRedo)
{
    Document d;
    d.canvas = QSize(100, 100);
    d.nextId = 7;
    d.nextSeq = 3;
    UndoStack stack;
    stack.run(std::make_unique<AddItems>(QList<Item>{rect(QRect(0, 0, 5, 5)), rect(QRect(9, 9, 5, 5))}), d, 0);
    EXPECT_EQ(d.items[0].id, 7u);
    EXPECT_EQ(d.items[1].id, 8u);
    stack.undo(d);
    EXPECT_TRUE(d.items.isEmpty());
    // Undo winds the counters back too; redo then brings back ids 7 and 8 and leaves the next at
    // 9.
    EXPECT_EQ(d.nextId, 7u);
    EXPECT_EQ(d.nextSeq, 3u);
    stack.redo(d);
    EXPECT_EQ(d.items[1].id, 8u);
    EXPECT_EQ(d.nextId, 9u);
}

TEST(Commands, RemoveDuplicatesAndMissing)
{
    Document d = withItems({rect(QRect(0, 0, 5, 5)), rect(QRect(9, 9, 5, 5)), rect(QRect(20, 20, 5, 5))});
    const Document before = d;
    // The repeated id removes one item and the unknown 99 is ignored, so two of the three remain.
    RemoveItems remove({2, 2, 99});
    remove.apply(d);
    ASSERT_EQ(d.items.size(), 2);
    remove.revert(d);
    EXPECT_EQ(d, before);
}

TEST(Commands, ChangesDescribeTheirArea)
{
    Document d;
    d.canvas = QSize(1000, 1000);
    SetCrop crop(d, QRect(1, 2, 3, 4));
    const Change c = crop.apply(d);
    EXPECT_TRUE(c.crop);
    EXPECT_TRUE(c.ids.isEmpty() && c.dirty.isEmpty() && c.rects.isEmpty() && !c.numbers && !c.redactions);

    d = withItems({rect(QRect(100, 100, 400, 300))});
    d.items[0].style.width = 6;
    MoveItems hollow({1}, QPoint(10, 10));
    // Moving an unfilled outline reports separate rects, sparing its empty middle. Once filled,
    // the same move reports a single dirty area and no rects.
    EXPECT_EQ(hollow.apply(d).rects.size(), 8);
    d.items[0].style.fill = Fill::Solid;
    const Change filled = hollow.apply(d);
    EXPECT_TRUE(filled.rects.isEmpty());
    EXPECT_FALSE(filled.dirty.isEmpty());
}

TEST(Commands, SpotlightLookRepaintsTheCanvas)
{
    Item spot = rect(QRect(10, 10, 50, 50));
    spot.kind = Kind::Spotlight;
    Document d = withItems({spot});
    Style brighter = d.items[0].style;
    brighter.spotlightOpacity = 80;
    Restyle opacity(d, {1}, {brighter});
    // Opacity affects the picture around the spotlight, so the dirty area is the whole canvas.
    EXPECT_EQ(opacity.apply(d).dirty, QRectF(0, 0, 1000, 1000));
    // Taken after the opacity change, so that only the width differs. The earlier style would
    // alter the opacity again and dirty the whole canvas.
    Style wider = d.items[0].style;
    wider.width = 12;
    Restyle width(d, {1}, {wider});
    EXPECT_NE(width.apply(d).dirty, QRectF(0, 0, 1000, 1000));
}

TEST(Commands, BatchRevertsInReverseAndTakesFirstLabel)
{
    Item text;
    text.kind = Kind::Text;
    text.points = {QPointF(5, 5)};
    text.text = QStringLiteral("a");
    Document d = withItems({text});
    const Document before = d;
    std::vector<CommandPtr> list;
    list.push_back(std::make_unique<Retext>(d, 1, QStringLiteral("b")));
    Style bold = d.items[0].style;
    bold.bold = true;
    list.push_back(std::make_unique<Restyle>(d, QList<std::uint32_t>{1}, QList<Style>{bold}));
    Batch batch(std::move(list));
    EXPECT_EQ(batch.label, QStringLiteral("改文字"));
    const Change applied = batch.apply(d);
    // Both commands touch item 1, and the joined change names it once.
    EXPECT_EQ(applied.ids, (QList<std::uint32_t>{1}));
    EXPECT_TRUE(d.items[0].style.bold);
    batch.revert(d);
    EXPECT_EQ(d, before);
}

TEST(Commands, SeriesAndReorder)
{
    Item number;
    number.kind = Kind::Number;
    number.points = {QPointF(5, 5)};
    number.series = 1;
    Item redact = rect(QRect(0, 0, 10, 10));
    redact.kind = Kind::Redact;
    Document d = withItems({number, rect(QRect(0, 0, 5, 5)), redact});
    // The redaction was added last but goes to the bottom, under the other items.
    ASSERT_EQ(d.items[0].kind, Kind::Redact);
    CommandPtr series = newSeriesCommand(d);
    EXPECT_EQ(series->label, QStringLiteral("另起一组"));
    const Change c = series->apply(d);
    EXPECT_TRUE(c.numbers);
    EXPECT_EQ(d.currentSeries, 2u);
    EXPECT_EQ(d.series.size(), 2);
    series->revert(d);
    EXPECT_EQ(d.series.size(), 1);
    EXPECT_EQ(d.currentSeries, 1u);
    // A position past the end means the top.
    Reorder toTop(1, 100);
    toTop.apply(d);
    EXPECT_EQ(d.items.last().id, 1u);
    // A redaction cannot rise above the other kinds: even when sent to 100 it stays at index 0.
    Reorder redactUp(3, 100);
    redactUp.apply(d);
    EXPECT_EQ(d.items[0].id, 3u);
}
