/*
 * Plays pointer and key gestures into an annotation model and checks what they leave in the
 * document, selection, undo history, cursor and signals. Every test begins in the capture that
 * SetUp makes, and some replace it with an editor or a capture of another size before they act. A
 * gesture runs as press, drag, release, so state read before the release belongs to a gesture
 * still in progress. The undo label shows which step, if any, a gesture recorded. Expected
 * rectangles count whole pixels with both end pixels included, while points of strokes and lines
 * lie on pixel centres.
 */
#include "model_fixture.h"

#include "capture/annotation/hit_testing.h"
#include "capture/util/capture_geometry.h"

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

struct Gestures : ::testing::Test, ModelFixture {
    void SetUp() override { capture(); }
};

} // namespace

TEST_F(Gestures, DragThresholdFollowsTheViewScale)
{
    // The threshold shows through the smallest drag that still draws a rectangle.
    struct Case {
        double ratio, zoom;
        int threshold;
    };
    // The thresholds fit 3 * ratio / zoom, never below one pixel: zoom 0.5 gives 6 and ratio 2
    // gives 6, while zoom 4 (0.75) and zoom 8 (0.375) both give 1.
    for (const Case& c : {Case{1, 1, 3}, Case{1, 4, 1}, Case{1, 0.5, 6}, Case{1, 8, 1}, Case{2, 1, 6}}) {
        // Each case needs an empty document again, because the counts of 0 and 1 below are
        // absolute.
        capture();
        model.setViewScale(c.ratio, c.zoom);
        tool(Kind::Rect);
        // With a threshold of 1 this is 0, a drag that does not move, so only the drawing half of
        // the case is checked.
        const int below = c.threshold - 1;
        if (below > 0) {
            drag(QPoint(50, 50), QPoint(50 + below, 50));
            EXPECT_EQ(model.itemCount(), 0) << c.ratio << " " << c.zoom;
        }
        drag(QPoint(50, 50), QPoint(50 + c.threshold, 50));
        EXPECT_EQ(model.itemCount(), 1) << c.ratio << " " << c.zoom;
    }
}

TEST_F(Gestures, RectanglesNeedTheThresholdAndSnapSquareWithShift)
{
    tool(Kind::Rect);
    drag(QPoint(10, 10), QPoint(12, 10));
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_FALSE(model.canUndo());
    drag(QPoint(10, 10), QPoint(13, 10));
    ASSERT_EQ(model.itemCount(), 1);
    // The rectangle includes the pixels at both ends: x from 10 to 13 is 4 wide, and an unchanged
    // y is 1 high.
    EXPECT_EQ(itemRect(last()), QRect(10, 10, 4, 1));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("添加"));
    EXPECT_EQ(model.selectedIds(), QList<std::uint32_t>{last().id});
    // Unselected, so the next press starts a new rectangle instead of grabbing a handle.
    model.escapePressed(false);
    drag(QPoint(10, 10), QPoint(30, 15), Qt::ShiftModifier);
    // Shift takes the longer side for both: 20 across against 5 down gives 21 by 21 pixels.
    EXPECT_EQ(itemRect(last()), QRect(10, 10, 21, 21));
    // Near the right edge the square shrinks to fit.
    drag(QPoint(390, 10), QPoint(399, 40), Qt::ShiftModifier);
    // The drag goes 30 down, but a side of 31 would run past the picture's edge. From x 390 to 399
    // only 10 columns are left, so the side is 10.
    EXPECT_EQ(itemRect(last()), QRect(390, 10, 10, 10));
}

TEST_F(Gestures, ShiftKeyDuringADragSquaresAtOnce)
{
    tool(Kind::Rect);
    press(QPoint(10, 10));
    model.pointerDrag(QPoint(30, 15), 0);
    // The key is reported as not taken, yet the rectangle is squared from the last drag point
    // without another pointer move.
    EXPECT_FALSE(model.keyPressed(Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_EQ(itemRect(model.document().items.last()), QRect(10, 10, 21, 21));
    model.released(QPoint(30, 15));
}

TEST_F(Gestures, PenClicksMakeDotsAndBrushClicksNothing)
{
    tool(Kind::Pen);
    click(QPoint(20, 20));
    ASSERT_EQ(model.itemCount(), 1);
    // A click stores the same pixel centre twice, which keeps the dot a two-point stroke.
    EXPECT_EQ(last().points, (QList<QPointF>{QPointF(20.5, 20.5), QPointF(20.5, 20.5)}));

    tool(Kind::Redact);
    model.setPanel({{QStringLiteral("shape"), QStringLiteral("brush")}});
    click(QPoint(60, 60));
    EXPECT_EQ(model.itemCount(), 1);
    drag(QPoint(60, 60), QPoint(90, 60));
    EXPECT_EQ(model.itemCount(), 2);
    // The redaction was drawn second but stands first in the list, ahead of the pen's dot.
    EXPECT_TRUE(model.document().items.first().isBrushRedaction());
}

TEST_F(Gestures, BezierLinesBowAQuarterOfTheirLength)
{
    editor(QSize(800, 600));
    tool(Kind::Line);
    model.setPanel({{QStringLiteral("lineMode"), QStringLiteral("bezier")}});
    drag(QPoint(0, 0), QPoint(120, 0));
    ASSERT_EQ(model.itemCount(), 1);
    // The order is start, end, then the two control points. For a length of 120 these sit at a
    // third and two thirds, 40 and 80, and are pushed a quarter, 30, to the side. The extra 0.5 is
    // the pixel centre.
    EXPECT_EQ(last().points,
        (QList<QPointF>{QPointF(0.5, 0.5), QPointF(120.5, 0.5), QPointF(40.5, 30.5), QPointF(80.5, 30.5)}));
}

TEST_F(Gestures, ZeroLengthLinesAndOutsidePressesLeaveNothing)
{
    SignalCount notices(&model, &AnnotationModel::notice);
    tool(Kind::Arrow);
    drag(QPoint(10, 10), QPoint(10, 10));
    EXPECT_EQ(model.itemCount(), 0);
    model.setCrop(QRect(100, 100, 50, 50));
    // A press outside the crop is still taken, although it creates no item.
    EXPECT_TRUE(press(QPoint(10, 10)));
    model.released(QPoint(10, 10));
    EXPECT_EQ(model.itemCount(), 0);
    // The counter was attached before both gestures, so this is the total for the pair.
    EXPECT_EQ(notices.count, 1);
}

TEST_F(Gestures, NumberClickPlacesABadgeAndOpensItsNote)
{
    tool(Kind::Number);
    click(QPoint(50, 50));
    ASSERT_EQ(model.itemCount(), 1);
    EXPECT_EQ(last().kind, Kind::Number);
    ASSERT_TRUE(model.textEdit());
    EXPECT_TRUE(model.textEdit()->note);
    // Held back: the stack is empty until the note ends.
    EXPECT_FALSE(model.canUndo());

    // A drag from a new badge draws its pointer; one ending inside the badge is dropped.
    drag(QPoint(200, 200), QPoint(260, 200));
    EXPECT_EQ(last().points.size(), 2);
    drag(QPoint(100, 200), QPoint(103, 200));
    // The release is only 3 pixels from the centre, so the pointer's end point is dropped and the
    // badge keeps its single point.
    EXPECT_EQ(last().points.size(), 1);
}

TEST_F(Gestures, NumberDoubleClickInTheSelectionRemovesTheBadgeAndIsNotTaken)
{
    tool(Kind::Number);
    const QPoint p(50, 50);
    click(p);
    ASSERT_EQ(model.itemCount(), 1);
    // The real order: the second press, then the double click, then the release.
    press(p);
    // False hands the double click back to the caller, even though the model has just acted on it
    // by removing the badge.
    EXPECT_FALSE(model.doubleClicked(p, true));
    model.released(p);
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_FALSE(model.canUndo());
    // The badge leaves through the history: nothing remains to undo, but there is a step to redo.
    EXPECT_TRUE(model.canRedo());
}

TEST_F(Gestures, DoubleClicksOnABadgeOpenTheValueBoxOrTheNote)
{
    tool(Kind::Number);
    click(QPoint(50, 50));
    model.commitText(QStringLiteral("note"));
    model.setTool(-1);
    const Item badge = last();
    EXPECT_TRUE(model.doubleClicked(QPoint(50, 50), false));
    EXPECT_EQ(model.numberEditId(), badge.id);
    EXPECT_EQ(model.numberEditMap().value(QStringLiteral("shown")).toInt(), 1);
    // The box shows 1 while the stored value stays -1, so a caller must not take the value for the
    // number on display.
    EXPECT_EQ(model.numberEditMap().value(QStringLiteral("value")).toInt(), -1);

    const QRect note = model.badgeLayoutOf(badge).noteRect;
    // An empty note rectangle would make the double click below land on no note at all.
    ASSERT_FALSE(note.isEmpty());
    EXPECT_TRUE(model.doubleClicked(note.center(), false));
    ASSERT_TRUE(model.textEdit());
    EXPECT_TRUE(model.textEdit()->note);
    // Opening the note ends the value edit, so the two are not open together.
    EXPECT_FALSE(model.numberEditId());
}

TEST_F(Gestures, TextToolClickOnATextEditsItAndADragMovesIt)
{
    tool(Kind::Text);
    click(QPoint(40, 40));
    ASSERT_TRUE(model.textEdit());
    model.commitText(QStringLiteral("hello"));
    ASSERT_EQ(model.itemCount(), 1);
    const QPoint inside = floorPoint(last().points.first()) + QPoint(3, 5);

    click(inside);
    ASSERT_TRUE(model.textEdit());
    EXPECT_EQ(model.textEdit()->id, last().id);
    // The click is given relative to the text's origin, not to the picture, hence the same (3, 5)
    // that was added to the first point.
    EXPECT_EQ(model.textEdit()->click, QPoint(3, 5));
    model.commitText(QStringLiteral("hello"));
    // Committing unchanged text records no step, so the label still names the adding of the item.
    EXPECT_EQ(model.undoLabel(), QStringLiteral("添加"));

    drag(inside, inside + QPoint(20, 0));
    EXPECT_FALSE(model.textEdit());
    // Pressing on a text and moving past the threshold moves it instead of opening it: x goes from
    // 40 to 60.
    EXPECT_EQ(last().points.first(), QPointF(60, 40));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("移动"));
}

TEST_F(Gestures, MarqueeWithShiftKeepsTheOldSelection)
{
    editor();
    const std::uint32_t a = addRect(QRect(10, 10, 20, 20));
    const std::uint32_t b = addRect(QRect(100, 10, 20, 20));
    const std::uint32_t c = addRect(QRect(200, 10, 20, 20));
    press(QPoint(15, 15));
    model.released(QPoint(15, 15));
    EXPECT_EQ(model.selectedIds(), QList<std::uint32_t>{a});

    SignalCount marquee(&model, &AnnotationModel::marqueeChanged);
    press(QPoint(90, 50), Qt::ShiftModifier);
    model.pointerDrag(QPoint(250, 0), Qt::ShiftModifier);
    // Both end pixels count, and the drag may run upwards: x 90 to 250 is 161 wide, y 0 to 50 is
    // 51 high. The first rectangle ends at x 29, outside this frame, and stays selected only
    // because of Shift.
    EXPECT_EQ(model.marquee(), QRectF(90, 0, 161, 51));
    EXPECT_EQ(model.selectedIds(), (QList<std::uint32_t>{a, b, c}));
    model.released(QPoint(250, 0));
    EXPECT_TRUE(model.marquee().isEmpty());
    // The press, the drag and the release together publish twice, for the frame appearing and for
    // it being cleared.
    EXPECT_EQ(marquee.count, 2);

    press(QPoint(300, 200), Qt::ShiftModifier);
    model.released(QPoint(300, 200));
    EXPECT_EQ(model.selectedIds(), (QList<std::uint32_t>{a, b, c}));
}

TEST_F(Gestures, EscapeDuringAMovePutsEverythingBack)
{
    addRect(QRect(10, 10, 20, 20));
    // A copy of the whole document, so the comparison after Escape covers every item and field
    // that equality looks at.
    const Document before = model.document();
    press(QPoint(15, 15));
    model.pointerDrag(QPoint(80, 80), 0);
    EXPECT_NE(model.document(), before);
    EXPECT_TRUE(model.escapePressed(false));
    EXPECT_EQ(model.document(), before);
    // The label still names the adding, so the cancelled move has left no step behind.
    EXPECT_EQ(model.undoLabel(), QStringLiteral("添加"));
}

TEST_F(Gestures, HandlesReshapeTheSelectedItem)
{
    addRect(QRect(10, 10, 20, 20));
    press(QPoint(15, 15));
    model.released(QPoint(15, 15));
    // The rectangle's last pixel is 29, where handle 4, the bottom right corner, is found.
    // Dragging it to (49, 39) makes 10 to 49 by 10 to 39, or 40 by 30.
    EXPECT_EQ(model.selectedHandleAt(QPoint(29, 29)), 4);
    EXPECT_EQ(model.cursorAt(QPoint(29, 29)), int(Qt::SizeFDiagCursor));
    drag(QPoint(29, 29), QPoint(49, 39));
    EXPECT_EQ(itemRect(last()), QRect(10, 10, 40, 30));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("改形状"));
}

TEST_F(Gestures, EditorCropEdgesDragAndUndo)
{
    editor();
    // Crop handles are numbered apart from item handles: 4 is the right edge here but the bottom
    // right corner on a rectangle.
    EXPECT_EQ(model.cropHandleAt(QPoint(399, 150)), 4);
    EXPECT_TRUE(model.cursorAt(QPoint(399, 150)) == int(Qt::SizeHorCursor));
    drag(QPoint(399, 150), QPoint(300, 150));
    // The offset is the pointer's travel, 300 - 399 = -99, applied to the right edge within the
    // whole picture.
    EXPECT_EQ(model.crop(),
        dragRect(QRect(0, 0, 400, 300), qx::capture::SelectionHandle::Right, QPoint(-99, 0), QRect(0, 0, 400, 300)));
    model.undo();
    EXPECT_EQ(model.crop(), QRect(0, 0, 400, 300));
}

TEST_F(Gestures, PolylinesAddCloseAndRemoveVertices)
{
    tool(Kind::Line);
    model.setPanel({{QStringLiteral("lineMode"), QStringLiteral("polyline")}});
    click(QPoint(10, 10));
    EXPECT_TRUE(model.pathActive());
    // While a path is open, undo is offered for its last vertex before the path itself has become
    // a step.
    EXPECT_EQ(model.undoLabel(), QStringLiteral("撤回节点"));
    EXPECT_TRUE(model.canUndo());
    click(QPoint(100, 10));
    click(QPoint(100, 10));
    click(QPoint(100, 100));
    // Four clicks give three vertices, because the repeated click on (100, 10) adds none.
    EXPECT_EQ(model.document().items.last().points.size(), 3);
    // This lies 3 across and 2 down from the first vertex, near enough to close the path rather
    // than add a fourth point.
    click(QPoint(13, 12));
    EXPECT_FALSE(model.pathActive());
    ASSERT_EQ(model.itemCount(), 1);
    EXPECT_TRUE(last().closed);
    EXPECT_EQ(model.undoLabel(), QStringLiteral("添加"));

    click(QPoint(200, 200));
    click(QPoint(250, 200));
    EXPECT_TRUE(model.keyPressed(Qt::Key_Backspace, 0));
    EXPECT_TRUE(model.pathActive());
    EXPECT_EQ(model.document().items.size(), 1) << "one vertex: the path's item is left out";
    // Removing the only vertex left ends the path too, and the finished polygon stays untouched.
    EXPECT_TRUE(model.keyPressed(Qt::Key_Backspace, 0));
    EXPECT_FALSE(model.pathActive());
    EXPECT_EQ(model.itemCount(), 1);
}

TEST_F(Gestures, ArrowPolylinesFinishByEnterAndNeverCloseAtTheStart)
{
    tool(Kind::Arrow);
    model.setPanel({{QStringLiteral("lineMode"), QStringLiteral("polyline")}});
    for (QPoint p : {QPoint(10, 10), QPoint(100, 10), QPoint(100, 100), QPoint(13, 12)})
        click(p);
    EXPECT_TRUE(model.pathActive());
    const Document live = model.document();
    // The last click is the one that closed the line polyline, but an arrow takes it as a fourth
    // vertex.
    EXPECT_EQ(live.items.last().points.size(), 4);
    EXPECT_TRUE(model.keyPressed(Qt::Key_Return, 0));
    EXPECT_FALSE(model.pathActive());
    EXPECT_FALSE(last().closed);
    EXPECT_EQ(last().points.size(), 4);
}

TEST_F(Gestures, CursorsOfTwoPointHandlesFollowTheirAngle)
{
    struct Case {
        QPointF end;
        int cursor;
    };
    // Y grows downwards, so an end at (100, 100) lies to the lower right and gets the falling
    // diagonal, while (-100, 100) gets the rising one.
    for (const Case& c : {Case{{100, 0}, Qt::SizeHorCursor}, Case{{100, 100}, Qt::SizeFDiagCursor},
             Case{{0, 100}, Qt::SizeVerCursor}, Case{{-100, 100}, Qt::SizeBDiagCursor}}) {
        Item arrow;
        arrow.kind = Kind::Arrow;
        arrow.points = {QPointF(0, 0), c.end};
        EXPECT_EQ(AnnotationModel::itemHandleCursor(arrow, 1), c.cursor) << c.end.x() << "," << c.end.y();
    }
}

TEST_F(Gestures, BrushCursorOfPenHighlighterAndLineHighlighter)
{
    ToolStyles styles = defaultToolStyles();
    toolStyle(styles, Kind::Pen).width = 4;
    toolStyle(styles, Kind::Pen).color = 0xFF112233;
    toolStyle(styles, Kind::Marker).width = 4;
    toolStyle(styles, Kind::Marker).color = 0xFF112233;
    model.start(plainPicture(), 1, styles);
    model.setCrop(QRect(0, 0, 400, 300));
    tool(Kind::Pen);
    EXPECT_EQ(model.brushCursor(QPoint(50, 50)), (std::pair<int, QRgb>(4, 0xFF112233)));
    tool(Kind::Marker);
    // The freehand marker keeps the colour but has alpha 0x80 in place of the stored 0xFF.
    EXPECT_EQ(model.brushCursor(QPoint(50, 50)), (std::pair<int, QRgb>(4, 0x80112233)));
    model.setPanel({{QStringLiteral("markerMode"), QStringLiteral("line")}});
    // A width of 0 means no brush outline is shown in line mode.
    EXPECT_EQ(model.brushCursor(QPoint(50, 50)), (std::pair<int, QRgb>(0, 0)));
}

TEST_F(Gestures, GestureBoundsOfAMoveGrowWithTheDpr)
{
    capture(QSize(400, 300), 2.0);
    const std::uint32_t id = addRect(QRect(10, 10, 20, 20));
    model.setViewScale(1, 1);
    press(QPoint(15, 15));
    model.pointerDrag(QPoint(25, 15), 0);
    // Taken in mid drag, so the bounds are those of the rectangle where it has been moved to.
    const Document d = model.document();
    const QRectF bounds = itemBounds(d, *d.findItem(id));
    EXPECT_EQ(model.gestureBounds(), bounds.adjusted(-32, -32, 32, 32));
    model.released(QPoint(25, 15));
    EXPECT_TRUE(model.gestureBounds().isEmpty());
}

TEST_F(Gestures, ColourPickingTakesTheAnnotatedPixel)
{
    addRect(QRect(10, 10, 20, 20));
    tool(Kind::Pen);
    model.pickColor();
    EXPECT_TRUE(model.picking());
    EXPECT_TRUE(press(QPoint(15, 15)));
    EXPECT_FALSE(model.picking());
    EXPECT_EQ(toolStyle(model.toolStyles(), Kind::Pen).color, 0xFFE53935u);
    // One press ends the picking, so the second sample has to ask for it again.
    model.pickColor();
    EXPECT_TRUE(press(QPoint(300, 200)));
    EXPECT_EQ(toolStyle(model.toolStyles(), Kind::Pen).color, qRgb(250, 250, 250));
    EXPECT_TRUE(model.toolStylesChanged());
}

TEST_F(Gestures, CursorTableInACapture)
{
    model.setCrop(QRect(100, 100, 200, 100));
    addRect(QRect(120, 120, 40, 40));
    struct Case {
        Kind tool;
        QPoint point;
        int cursor;
    };
    // The crop covers x 100 to 299 and y 100 to 199, so (10, 10) lies outside it and yields -1, no
    // cursor from the model.
    const QList<Case> cases{
        {Kind::Rect, QPoint(150, 150), Qt::CrossCursor},
        {Kind::Rect, QPoint(10, 10), -1},
        {Kind::Text, QPoint(250, 150), Qt::IBeamCursor},
        {Kind::Pen, QPoint(250, 150), Qt::CrossCursor},
    };
    for (const Case& c : cases) {
        tool(c.tool);
        EXPECT_EQ(model.cursorAt(c.point), c.cursor) << int(c.tool) << " at " << c.point.x();
    }
    model.setTool(-1);
    EXPECT_EQ(model.cursorAt(QPoint(120, 140)), int(Qt::SizeAllCursor)) << "an item under no tool";
    EXPECT_EQ(model.cursorAt(QPoint(250, 150)), -1);
    // The item shows a move cursor but does not count as content until the click below selects it.
    EXPECT_FALSE(model.hitsContent(QPoint(120, 140)));
    click(QPoint(120, 140));
    EXPECT_TRUE(model.hitsContent(QPoint(159, 159))) << "a handle of the selected item";
    model.pickColor();
    // Picking works over the whole picture, so a point outside the crop, which gave -1 above, now
    // has a cursor.
    EXPECT_EQ(model.cursorAt(QPoint(10, 10)), int(Qt::CrossCursor));
    AnnotationModel empty;
    // A model that was never started must answer as well, with -1.
    EXPECT_EQ(empty.cursorAt(QPoint(1, 1)), -1);
}

TEST_F(Gestures, TheTextFrameIsHotUnderThePointer)
{
    tool(Kind::Text);
    click(QPoint(50, 50));
    model.commitText(QStringLiteral("frame"));
    const Item text = last();
    click(floorPoint(text.points.first()) + QPoint(2, 2));
    ASSERT_TRUE(model.textEdit());
    const QRect frame = model.textFrameRect();
    const QPoint onFrame(frame.left(), frame.center().y());
    SignalCount editing(&model, &AnnotationModel::editingChanged);
    EXPECT_FALSE(model.editing().value(QStringLiteral("borderHot")).toBool());
    model.hover(onFrame);
    EXPECT_TRUE(model.editing().value(QStringLiteral("borderHot")).toBool());
    // The signal follows the change of the hot state, not each pointer move.
    EXPECT_EQ(editing.count, 1);
    EXPECT_EQ(model.cursorAt(onFrame), int(Qt::SizeAllCursor));
    EXPECT_TRUE(model.hitsContent(onFrame));
    model.hover(onFrame + QPoint(0, 1));
    EXPECT_EQ(editing.count, 1) << "still on the frame: nothing to publish";
    // The anchor still follows the pointer when nothing is published.
    EXPECT_EQ(model.inputAnchor(), onFrame + QPoint(0, 1));
}
