/*
 * Shows the QML layer that draws selections, text boxes and the number box over a real annotation
 * model, in an offscreen window. Tests change the model directly or send mouse, key and input
 * method events to the window, then compare the named QML items with the model's own data. Model
 * coordinates are picture pixels, so expected positions are multiplied by the view's scale, and
 * line widths are given in device pixels. Focus and bindings may settle later than the call that
 * causes them, which is why many checks wait for a condition. A mouse area beneath the layer shows
 * which presses it lets through.
 */
#include "view_fixture.h"

#include <QtGui/QInputMethodEvent>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

// The objects view over a mouse area that counts the presses let through, and
// the owner's key handler.
QByteArray objectsQml(double scale, double dpr, double unit)
{
    // The mouse area comes before AnnotateObjects, which puts it underneath: it counts a press
    // only when the layer above does not take it. The keys item stands for the owner, which should
    // get the focus back when an edit ends. Numbers are written with 17 significant digits so that
    // values such as 1 / 1.5 come through the text unchanged.
    return QStringLiteral(R"(
import QtQuick
import Quillet
Item {
    id: root
    property int under: 0
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.LeftButton | Qt.RightButton; onPressed: root.under++ }
    Item { id: keys; objectName: "keys"; focus: true }
    AnnotateObjects {
        objectName: "objects"
        anchors.fill: parent
        annot: previewAnnotation
        keyTarget: keys
        sx: %1; sy: %1; dpr: %2; unitX: %3; unitY: %3
    }
}
)")
        .arg(scale, 0, 'g', 17)
        .arg(dpr, 0, 'g', 17)
        .arg(unit, 0, 'g', 17)
        .toUtf8();
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double roundAway(double v)
{
    return v < 0 ? -std::round(-v) : std::round(v);
}

// Kept apart from the gtest fixture so that one test can build several sessions in turn, as the
// loop over scales does.
struct ObjectsSession : ViewFixture {
    double scale = 1;
    double unit = 1;

    ObjectsSession() { capture(); }
    // Here s is the number of view units per picture pixel and u the length of one device pixel in
    // view units, which is 1 / dpr in the calls below.
    bool open(double s = 1, double dpr = 1, double u = 1, QSize size = QSize(400, 300))
    {
        scale = s;
        unit = u;
        return show(objectsQml(s, dpr, u), size);
    }
    int under() const { return quick.root()->property("under").toInt(); }
    QRectF rectOf(const QQuickItem* item) const { return QRectF(item->x(), item->y(), item->width(), item->height()); }
    // Runs one add command and returns the id it used, the one just before the counter.
    std::uint32_t add(Item item)
    {
        model.runCommand(std::make_unique<AddItems>(QList<Item>{item}));
        return model.document().nextId - 1;
    }
    // An item whose parent is hidden also counts as hidden, because isVisible gives the effective
    // state.
    QList<QQuickItem*> visible(const char* name) const
    {
        QList<QQuickItem*> found;
        for (QQuickItem* at : all(name)) {
            if (at->isVisible())
                found.append(at);
        }
        return found;
    }
    QQuickItem* field() const { return item("annotateTextField"); }
    bool typing() const { return field() && field()->hasActiveFocus(); }
    // A click of the tool at a picture point; true once the text box has the keys.
    bool startTyping(Kind kind, QPoint at)
    {
        tool(kind);
        click(at);
        return waitUntil([this] { return typing(); });
    }
    // Places a badge without a note and opens its number box by a double click.
    bool placeBadgeAndRenumber(QPoint at)
    {
        tool(Kind::Number);
        click(at);
        // The click opened the badge's note. An empty commit closes it and keeps the badge, and
        // with the tool put away the double click reaches the badge instead of placing another.
        model.commitText(QString());
        model.setTool(-1);
        return model.doubleClicked(at, false);
    }
};

struct ObjectsView : ::testing::Test, ObjectsSession { };

Item line(QPointF a, QPointF b)
{
    Item item;
    item.kind = Kind::Line;
    item.points = {a, b};
    return item;
}

} // namespace

TEST(ObjectsSelection, OutlinesAndHandlesSitOnScaledPixels)
{
    struct Case {
        const char* what;
        double scale;
        double dpr;
        double unit;
        // The sizes are odd, so a handle has a middle pixel to sit on its point.
        int handle; // device pixels
    };
    const QList<Case> cases{
        {"capture at 1", 1, 1, 1, 7},
        {"capture at 1.5", 1 / 1.5, 1.5, 1 / 1.5, 11},
        {"editor at zoom 3 and dpr 2", 1.5, 2, 0.5, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ObjectsSession f;
        f.addRect(QRect(10, 20, 100, 50));
        f.model.selectAll();
        ASSERT_TRUE(f.open(c.scale, c.dpr, c.unit));
        f.quick.saveReview(QStringLiteral("objects-selection-%1").arg(c.handle));
        const QVariantMap entry = f.model.selectionList().first().toMap();
        // The outline encloses whole picture pixels, so the near edges round down and the far ones
        // up. It then lies one device pixel outside them. With scale 1.5 and unit 0.5, an entry
        // from x 10 to 110 gives an outline at 1.5 * 10 - 0.5 = 14.5, with width 150 + 1 = 151.
        const double left = std::floor(entry.value("x").toDouble());
        const double top = std::floor(entry.value("y").toDouble());
        const double right = std::ceil(entry.value("x").toDouble() + entry.value("width").toDouble());
        const QList<QQuickItem*> outlines = f.visible("selectionOutline");
        ASSERT_EQ(outlines.size(), 1);
        const QRectF outline = f.rectOf(outlines.first());
        EXPECT_DOUBLE_EQ(outline.x(), c.scale * left - c.unit);
        EXPECT_DOUBLE_EQ(outline.y(), c.scale * top - c.unit);
        EXPECT_DOUBLE_EQ(outline.width(), c.scale * (right - left) + 2 * c.unit);
        // The border is a grouped QML property, so it is read as an object first and its width
        // from that.
        EXPECT_DOUBLE_EQ(outlines.first()->property("border").value<QObject*>()->property("width").toDouble(), c.unit);

        const QVariantList handles = entry.value("handles").toList();
        const QList<QQuickItem*> drawn = f.visible("handle");
        ASSERT_EQ(drawn.size(), handles.size());
        ASSERT_FALSE(handles.isEmpty());
        const QVariantMap first = handles.first().toMap();
        EXPECT_DOUBLE_EQ(drawn.first()->width(), c.handle * c.unit);
        // The handle's corner is rounded to a whole picture pixel before scaling. In the last case
        // half a handle is 7.5 device pixels, or 7.5 * 0.5 / 1.5 = 2.5 picture pixels. For a point
        // at x 10 the corner is at 7.5, rounds to 8 and is drawn at 12.
        EXPECT_DOUBLE_EQ(
            drawn.first()->x(), c.scale * roundAway(first.value("x").toDouble() - c.handle / 2.0 * c.unit / c.scale));
        EXPECT_DOUBLE_EQ(
            drawn.first()->y(), c.scale * roundAway(first.value("y").toDouble() - c.handle / 2.0 * c.unit / c.scale));
    }
}

TEST_F(ObjectsView, LinesShowHandlesAloneAndOutlinesTogether)
{
    add(line({20, 20}, {120, 80}));
    add(line({20, 150}, {200, 150}));
    model.setTool(-1);
    // The middle of the first line, well away from the second, so just one is selected. A line on
    // its own shows its two end handles; in a group it shows an outline instead.
    click(QPoint(70, 50));
    ASSERT_EQ(model.selectedCount(), 1);
    ASSERT_TRUE(open());
    EXPECT_EQ(visible("handle").size(), 2);
    EXPECT_TRUE(visible("selectionOutline").isEmpty());

    model.selectAll();
    ASSERT_TRUE(waitUntil([this] { return visible("selectionOutline").size() == 2; }));
    EXPECT_TRUE(visible("handle").isEmpty());
}

TEST_F(ObjectsView, BezierLinesShowGuidesAndRoundControls)
{
    Item curve = line({20, 20}, {200, 20});
    curve.style.lineMode = LineMode::Bezier;
    // The two control points follow the two ends in the list.
    curve.points += {QPointF(60, 80), QPointF(160, 80)};
    add(curve);
    model.selectAll();
    ASSERT_TRUE(open());
    ASSERT_TRUE(model.selectionList().first().toMap().value("curve").toBool());
    const QList<QQuickItem*> guides = visible("curveGuide");
    ASSERT_EQ(guides.size(), 2);
    // A guide's width is its length. The first joins the start (20, 20) to the first control (60,
    // 80), 40 across and 60 down.
    EXPECT_NEAR(guides.first()->width(), std::hypot(40.0, 60.0), 1e-9);
    EXPECT_EQ(visible("controlHandle").size(), 2);
    EXPECT_EQ(visible("handle").size(), 2);
}

TEST_F(ObjectsView, PressesGoThroughEverywhereButTheBoxes)
{
    addRect(QRect(40, 40, 100, 60));
    model.selectAll();
    ASSERT_TRUE(open());
    const QQuickItem* handle = visible("handle").first();
    clickAt(centreOf(handle));
    // A press on the selection's left edge. Like the one on the handle it must fall through to the
    // area below, since the layer only draws these.
    clickAt(QPoint(40, 70));
    EXPECT_EQ(under(), 2);

    // This click goes to the model and not through the window, so the count stays at 2. The later
    // press on the field stays there too, because the text box takes its own.
    ASSERT_TRUE(startTyping(Kind::Text, QPoint(200, 200)));
    clickAt(centreOf(field()));
    EXPECT_EQ(under(), 2);
}

TEST_F(ObjectsView, TypedWordsReachTheModelAndCommit)
{
    ASSERT_TRUE(open(2, 2, 0.5, QSize(800, 600)));
    ASSERT_TRUE(startTyping(Kind::Text, QPoint(50, 60)));
    // Picture x 50 at scale 2.
    EXPECT_DOUBLE_EQ(field()->x(), 100);
    type(QStringLiteral("ab"));
    // Return alone breaks the line in a free text; with Control it commits.
    QTest::keyClick(&quick.view(), Qt::Key_Return);
    type(QStringLiteral("c"));
    ASSERT_TRUE(model.textEdit());
    EXPECT_EQ(model.textEdit()->text, QStringLiteral("ab\nc"));
    EXPECT_TRUE(model.textEdit()->contentSize.isValid());
    quick.saveReview(QStringLiteral("objects-typing"));
    QTest::keyClick(&quick.view(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(model.textEdit());
    ASSERT_EQ(model.itemCount(), 1);
    EXPECT_EQ(last().kind, Kind::Text);
    EXPECT_EQ(last().text, QStringLiteral("ab\nc"));
    EXPECT_TRUE(waitUntil([this] { return item("keys")->hasActiveFocus(); }));
    EXPECT_FALSE(shown("annotateTextField"));
}

TEST_F(ObjectsView, EscapeAndFinishKeysEndTyping)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(startTyping(Kind::Text, QPoint(50, 60)));
    type(QStringLiteral("x"));
    // Escape ends the edit but keeps what was typed.
    QTest::keyClick(&quick.view(), Qt::Key_Escape);
    ASSERT_EQ(model.itemCount(), 1);
    EXPECT_EQ(last().text, QStringLiteral("x"));

    // One integer holds the key in its low bits and the modifiers above them. noKey serves both as
    // the mask for the key and as the value for "no key set", hence the check before splitting. In
    // Qt's codes Ctrl+S is 0x04000053, which splits into 0x53 and 0x04000000.
    const int save = model.keys()[1];
    ASSERT_NE(save & AnnotationModel::noKey, AnnotationModel::noKey);
    const auto key = Qt::Key(save & AnnotationModel::noKey);
    const auto modifiers = Qt::KeyboardModifiers(save & ~AnnotationModel::noKey);
    // The signal is declared in QML and has no C++ member to point to, so it is named by its
    // signature.
    QSignalSpy forwarded(item("objects"), SIGNAL(keyForwarded(int, int)));
    // The text tool is still active after the first commit, so a click elsewhere opens a second
    // text.
    click(QPoint(50, 160));
    ASSERT_TRUE(waitUntil([this] { return typing(); }));
    type(QStringLiteral("y"));
    QTest::keyClick(&quick.view(), key, modifiers);
    ASSERT_EQ(forwarded.size(), 1);
    EXPECT_EQ(forwarded.first().at(0).toInt(), int(key));
    EXPECT_EQ(forwarded.first().at(1).toInt(), int(modifiers));
    ASSERT_EQ(model.itemCount(), 2);
    EXPECT_EQ(last().text, QStringLiteral("y"));
}

TEST_F(ObjectsView, BadgeNotesShowAHintAndCommitOnEnter)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(startTyping(Kind::Number, QPoint(50, 50)));
    // The hint stands in for an empty note and goes with the first letter. Notes also have no
    // frame.
    EXPECT_TRUE(shown("noteHint"));
    EXPECT_FALSE(shown("textFrame"));
    type(QStringLiteral("n"));
    EXPECT_FALSE(shown("noteHint"));
    // In a note plain Return commits, unlike in a free text. The badge and its note are one step,
    // so the label is that of adding.
    QTest::keyClick(&quick.view(), Qt::Key_Return);
    EXPECT_FALSE(model.textEdit());
    EXPECT_EQ(last().text, QStringLiteral("n"));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("添加"));
}

TEST_F(ObjectsView, TheNumberBoxRenumbersAndKeepsOffTheEdge)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(placeBadgeAndRenumber(QPoint(390, 150)));
    const std::uint32_t badge = last().id;
    QQuickItem* input = item("numberInput");
    // Typing has to wait until the old number is selected; otherwise the 7 would join the 1
    // instead of replacing it.
    ASSERT_TRUE(waitUntil(
        [input] { return input->hasActiveFocus() && !input->property("selectedText").toString().isEmpty(); }));
    const QQuickItem* box = item("numberBox");
    // A box 64 wide centred on x 390 would run past the 400 wide view, so it stops 4 short of the
    // edge, at 332.
    EXPECT_DOUBLE_EQ(box->x(), 400 - 64 - 4);
    EXPECT_DOUBLE_EQ(box->y(), std::round(model.numberEditMap().value("y").toDouble() - 16));
    EXPECT_EQ(input->property("text").toString(), QStringLiteral("1"));
    quick.saveReview(QStringLiteral("objects-number-box"));
    type(QStringLiteral("7"));
    QTest::keyClick(&quick.view(), Qt::Key_Return);
    EXPECT_EQ(doc().findItem(badge)->pinned, 7);
    EXPECT_FALSE(model.numberEditId());
    EXPECT_TRUE(waitUntil([this] { return item("keys")->hasActiveFocus(); }));

    ASSERT_TRUE(model.doubleClicked(QPoint(390, 150), false));
    ASSERT_TRUE(waitUntil([input] { return input->property("selectedText").toString() == QStringLiteral("7"); }));
    // Confirming an empty box removes the pin, and the badge goes back to its counted number.
    QTest::keyClick(&quick.view(), Qt::Key_Delete);
    QTest::keyClick(&quick.view(), Qt::Key_Return);
    EXPECT_FALSE(doc().findItem(badge)->pinned);

    ASSERT_TRUE(model.doubleClicked(QPoint(390, 150), false));
    ASSERT_TRUE(waitUntil([input] { return input->hasActiveFocus(); }));
    QTest::keyClick(&quick.view(), Qt::Key_Escape);
    EXPECT_FALSE(model.numberEditId());
}

TEST_F(ObjectsView, BoxesOpenOnlyInTheViewThatOwnsThePoint)
{
    ASSERT_TRUE(open());
    // This view owns only x 200 to 400. A text begun at x 50 is open in the model, but its field
    // must not appear here.
    item("objects")->setProperty("editArea", QRectF(200, 0, 200, 300));
    tool(Kind::Text);
    click(QPoint(50, 60));
    ASSERT_TRUE(model.textEdit());
    // Gives the view a frame in which a wrong field could appear; checked at once, the next line
    // would prove little.
    quick.waitForFrame();
    EXPECT_FALSE(shown("annotateTextField"));
    model.commitText(QString());
    click(QPoint(250, 60));
    EXPECT_TRUE(waitUntil([this] { return typing(); }));
}

TEST_F(ObjectsView, OutlinedAndBoxedWordsAreDrawnUnderTheField)
{
    ASSERT_TRUE(open());
    tool(Kind::Text);
    model.setPanel({{"stroke", 2}});
    ASSERT_TRUE(startTyping(Kind::Text, QPoint(50, 60)));
    type(QStringLiteral("ij."));
    // Read back from the model, because the copies are counted from this stroke and not from the
    // panel's value.
    const int stroke = model.editing().value("stroke").toInt();
    ASSERT_GT(stroke, 0);
    // The outline is made of copies of the words set in a ring, about one for each pixel of its
    // circumference, from 12 to 64. Strokes of 4 or more add a ring of half as many, rounded up.
    // Stroke 2 gives ceil(12.57) = 13 copies; stroke 5 gives 32 + 16 = 48.
    const int outer = std::max(12, std::min(64, int(std::ceil(2 * M_PI * stroke))));
    EXPECT_EQ(visible("outlineCopy").size(), outer + (stroke >= 4 ? (outer + 1) / 2 : 0));
    EXPECT_FALSE(shown("textBox"));

    quick.saveReview(QStringLiteral("objects-outlined-words"));
    model.setPanel({{"boxed", true}});
    ASSERT_TRUE(waitUntil([this] { return shown("textBox"); }));
    quick.saveReview(QStringLiteral("objects-boxed-words"));
    // A boxed text has no stroke, so the copies go when the box appears.
    EXPECT_TRUE(visible("outlineCopy").isEmpty());
    const double pad = model.editing().value("pad").toDouble();
    EXPECT_DOUBLE_EQ(item("textBox")->x(), model.editing().value("x").toDouble() - pad);
}

TEST_F(ObjectsView, ThePointerOverTheFieldIsReportedInPicturePixels)
{
    ASSERT_TRUE(open(2, 2, 0.5, QSize(800, 600)));
    ASSERT_TRUE(startTyping(Kind::Text, QPoint(50, 60)));
    type(QStringLiteral("words"));
    const QPoint inside = centreOf(field());
    QTest::mouseMove(&quick.view(), inside);
    // The click was at x 50, so asking for more keeps an anchor left there from ending the wait
    // early.
    ASSERT_TRUE(waitUntil([&] { return model.inputAnchor() != QPoint(-1, -1) && model.inputAnchor().x() > 50; }));
    // The window position is halved because the view's scale is 2.
    EXPECT_EQ(model.inputAnchor(), QPoint(std::lround(inside.x() / 2.0), std::lround(inside.y() / 2.0)));
}

TEST_F(ObjectsView, TheLineUnderTheRedactionToolIsOutlined)
{
    scanByHand();
    const QRect crop(100, 100, 300, 100);
    model.setCrop(crop);
    tool(Kind::Redact);
    // A line 10 px into the crop, in the pixels of the area the scan read around it.
    ASSERT_TRUE(waitUntil([this] { return bool(scanDone); }));
    // The scan must have arrived before its area is read. Line boxes count from the area's corner,
    // which need not be the crop's: with an area starting at (60, 60) the offset would be 40 and
    // the line would lie at x 50. In the picture it covers (110, 110) to (310, 130), so the hover
    // at (150, 120) hits it.
    const QRectF line = QRectF(10, 10, 200, 20).translated(crop.topLeft() - scanArea.topLeft());
    ASSERT_TRUE(answerScan({lineAt(line, QStringLiteral("13812345678"))}));
    model.hover(QPoint(150, 120));
    const QRectF box = model.textTarget();
    ASSERT_FALSE(box.isEmpty());
    ASSERT_TRUE(open(2, 2, 0.5, QSize(800, 600)));

    const QQuickItem* outline = item("textTargetOutline");
    ASSERT_TRUE(outline->isVisible());
    // The outline lies one view unit outside the box on each side, so the width grows by 2. Its
    // border of 1.5 units is 3 device pixels here.
    EXPECT_DOUBLE_EQ(outline->x(), 2 * box.x() - 1);
    EXPECT_DOUBLE_EQ(outline->width(), 2 * box.width() + 2);
    EXPECT_DOUBLE_EQ(outline->property("border").value<QObject*>()->property("width").toDouble(), 1.5);
    EXPECT_GT(outline->property("color").value<QColor>().alpha(), 0);

    click(QPoint(150, 120));
    // Still over the same line, which the click has just dealt with, so its outline has to go. The
    // colour turns transparent, so the alpha is what to wait for.
    model.hover(QPoint(151, 120));
    ASSERT_TRUE(model.textTargetHidden());
    EXPECT_TRUE(waitUntil([outline] { return outline->property("color").value<QColor>().alpha() == 0; }));
}

TEST_F(ObjectsView, AnInputMethodKeepsEnterAndEscapeWhileItComposes)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(startTyping(Kind::Text, QPoint(50, 60)));
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(&quick.view(), &composing);
    ASSERT_TRUE(field()->property("inputMethodComposing").toBool());
    // While a composition is open these keys belong to the input method, so neither may commit or
    // close the edit.
    QTest::keyClick(&quick.view(), Qt::Key_Return);
    QTest::keyClick(&quick.view(), Qt::Key_Escape);
    EXPECT_TRUE(model.textEdit());

    QInputMethodEvent chosen;
    chosen.setCommitString(QStringLiteral("你"));
    QCoreApplication::sendEvent(&quick.view(), &chosen);
    EXPECT_EQ(model.textEdit()->text, QStringLiteral("你"));
    // The commit string ended the composition, so Escape now closes the edit and keeps the chosen
    // character.
    QTest::keyClick(&quick.view(), Qt::Key_Escape);
    EXPECT_FALSE(model.textEdit());
    EXPECT_EQ(last().text, QStringLiteral("你"));
}

TEST_F(ObjectsView, TheNumberBoxClosesWhenItLosesTheKeys)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(placeBadgeAndRenumber(QPoint(100, 100)));
    QQuickItem* input = item("numberInput");
    ASSERT_TRUE(waitUntil([input] { return input->hasActiveFocus(); }));
    // Losing the focus closes the box within this call, so the checks below do not wait.
    item("keys")->forceActiveFocus();
    EXPECT_FALSE(model.numberEditId());
    EXPECT_FALSE(shown("numberBox"));
}
