#include "model_fixture.h"

#include "capture/annotation/hit_testing.h"

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

struct SelectionKeys : ::testing::Test, ModelFixture {
    void SetUp() override { capture(); }

    QList<std::uint32_t> order() const
    {
        QList<std::uint32_t> ids;
        for (const Item& item : model.document().items)
            ids.append(item.id);
        return ids;
    }

    // Selects exactly one item by clicking near its first point.
    void select(std::uint32_t id)
    {
        const Item* item = model.document().findItem(id);
        const QPoint p = floorPoint(item->points.first()) + QPoint(2, 2);
        model.escapePressed(false);
        click(p);
    }
};

} // namespace

TEST_F(SelectionKeys, StackingBandsLimitRaiseAndLower)
{
    // Bottom to top: redact A, redact B, spotlight C, rect D, arrow E.
    const std::uint32_t a = addRect(QRect(10, 10, 20, 20), Kind::Redact);
    const std::uint32_t b = addRect(QRect(50, 10, 20, 20), Kind::Redact);
    const std::uint32_t c = addRect(QRect(90, 10, 20, 20), Kind::Spotlight);
    const std::uint32_t d = addRect(QRect(130, 10, 20, 20));
    Item arrow;
    arrow.kind = Kind::Arrow;
    arrow.points = {QPointF(170.5, 10.5), QPointF(220.5, 40.5)};
    model.runCommand(std::make_unique<AddItems>(QList<Item>{arrow}));
    const std::uint32_t e = model.document().nextId - 1;
    ASSERT_EQ(order(), (QList<std::uint32_t>{a, b, c, d, e}));

    struct Case {
        std::uint32_t id;
        int direction;
        bool toEnd;
        QList<std::uint32_t> after;
    };
    const QList<Case> cases{
        {a, +1, false, {b, a, c, d, e}},
        {a, +1, false, {b, a, c, d, e}}, // now the top redaction: stays
        {d, -1, false, {b, a, c, d, e}},
        {e, -1, true, {b, a, c, e, d}},
        {c, +1, false, {b, a, c, e, d}},
        {c, -1, true, {b, a, c, e, d}},
    };
    for (const Case& k : cases) {
        select(k.id);
        ASSERT_EQ(model.selectedIds(), QList<std::uint32_t>{k.id});
        model.reorder(k.direction, k.toEnd);
        EXPECT_EQ(order(), k.after) << "moving " << k.id;
    }
    EXPECT_EQ(model.undoLabel(), QStringLiteral("调层"));
}

TEST_F(SelectionKeys, DuplicateOffsetsCopiesAsOneStep)
{
    const std::uint32_t a = addRect(QRect(10, 10, 20, 20));
    const std::uint32_t b = addRect(QRect(100, 10, 20, 20));
    EXPECT_TRUE(model.keyPressed(Qt::Key_A, Qt::ControlModifier));
    EXPECT_TRUE(model.keyPressed(Qt::Key_D, Qt::ControlModifier));
    const Document d = model.document();
    ASSERT_EQ(d.items.size(), 4);
    EXPECT_EQ(itemRect(d.items[2]), itemRect(*d.findItem(a)).translated(12, 12));
    EXPECT_EQ(itemRect(d.items[3]), itemRect(*d.findItem(b)).translated(12, 12));
    EXPECT_EQ(model.selectedIds(), (QList<std::uint32_t>{d.items[2].id, d.items[3].id}));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("复制"));
    model.undo();
    EXPECT_EQ(model.itemCount(), 2);
}

TEST_F(SelectionKeys, NudgesMergeAndShiftStepsTen)
{
    addRect(QRect(10, 10, 20, 20));
    model.selectAll();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(model.keyPressed(Qt::Key_Left, 0));
    EXPECT_EQ(itemRect(last()).topLeft(), QPoint(5, 10));
    model.undo();
    EXPECT_EQ(itemRect(last()).topLeft(), QPoint(10, 10));
    EXPECT_TRUE(model.keyPressed(Qt::Key_Down, Qt::ShiftModifier));
    EXPECT_EQ(itemRect(last()).topLeft(), QPoint(10, 20));
    model.escapePressed(false);
    EXPECT_FALSE(model.keyPressed(Qt::Key_Left, 0)) << "nothing selected";
}

TEST_F(SelectionKeys, ToolLettersDigitsAndCaptureKeys)
{
    EXPECT_TRUE(model.keyPressed(Qt::Key_R, 0));
    EXPECT_EQ(model.tool(), toolIndex(Kind::Rect));
    EXPECT_TRUE(model.keyPressed(Qt::Key_R, 0));
    EXPECT_EQ(model.tool(), -1);

    AnnotationModel::Keys keys = model.keys();
    keys[0] = Qt::Key_R;
    model.setKeys(keys);
    EXPECT_FALSE(model.keyPressed(Qt::Key_R, 0));
    EXPECT_EQ(model.tool(), -1);
    EXPECT_TRUE(model.keyPressed(Qt::Key_1, 0));
    EXPECT_EQ(model.tool(), 0);
    EXPECT_FALSE(model.keyPressed(Qt::Key_0, 0));
    EXPECT_FALSE(model.keyPressed(Qt::Key_R, Qt::AltModifier));
}

TEST_F(SelectionKeys, DeleteUndoRedoKeys)
{
    addRect(QRect(10, 10, 20, 20));
    EXPECT_FALSE(model.keyPressed(Qt::Key_Delete, 0));
    model.selectAll();
    EXPECT_TRUE(model.keyPressed(Qt::Key_Delete, 0));
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_EQ(model.undoLabel(), QStringLiteral("删除"));
    EXPECT_TRUE(model.keyPressed(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(model.itemCount(), 1);
    EXPECT_TRUE(model.keyPressed(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_TRUE(model.keyPressed(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_TRUE(model.keyPressed(Qt::Key_Y, Qt::ControlModifier));
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_FALSE(model.keyPressed(Qt::Key_A, Qt::ControlModifier)) << "no items to select";
}

TEST_F(SelectionKeys, EscapeUndoesOneStateAtATime)
{
    tool(Kind::Number);
    click(QPoint(50, 50));
    model.commitText(QString());
    model.doubleClicked(QPoint(50, 50), false);
    ASSERT_TRUE(model.numberEditId());
    EXPECT_TRUE(model.escapePressed(true));
    EXPECT_FALSE(model.numberEditId());
    EXPECT_EQ(model.tool(), toolIndex(Kind::Number));
    press(QPoint(200, 200));
    model.pointerDrag(QPoint(240, 240), 0);
    // The press closed the value box and began a badge.
    EXPECT_TRUE(model.gestureActive());
    EXPECT_TRUE(model.escapePressed(true));
    EXPECT_FALSE(model.gestureActive());
    model.setTool(toolIndex(Kind::Pen));
    model.pickColor();
    model.selectAll();
    EXPECT_TRUE(model.escapePressed(false));
    EXPECT_FALSE(model.picking());
    EXPECT_TRUE(model.escapePressed(false));
    EXPECT_EQ(model.selectedCount(), 0);
    EXPECT_EQ(model.tool(), toolIndex(Kind::Pen));
    EXPECT_TRUE(model.escapePressed(true));
    EXPECT_EQ(model.tool(), -1);
    EXPECT_FALSE(model.escapePressed(true));

    tool(Kind::Text);
    click(QPoint(100, 100));
    ASSERT_TRUE(model.textEdit());
    EXPECT_TRUE(model.escapePressed(true));
    EXPECT_FALSE(model.textEdit());
}

TEST_F(SelectionKeys, SelectionPropertyListsBoundsAndHandles)
{
    const std::uint32_t id = addRect(QRect(10, 10, 20, 20));
    model.selectAll();
    const QVariantList list = model.selectionList();
    ASSERT_EQ(list.size(), 1);
    const QVariantMap entry = list.first().toMap();
    EXPECT_EQ(entry.value(QStringLiteral("id")).toUInt(), id);
    EXPECT_TRUE(entry.value(QStringLiteral("box")).toBool());
    EXPECT_EQ(entry.value(QStringLiteral("handles")).toList().size(), 8);
    addRect(QRect(100, 10, 20, 20));
    model.selectAll();
    EXPECT_TRUE(model.selectionList().first().toMap().value(QStringLiteral("handles")).toList().isEmpty());
}
