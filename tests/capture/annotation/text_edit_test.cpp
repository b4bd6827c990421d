/*
 * Plays text and badge-note editing against the annotation model alone, with no view on top. A
 * press or a direct call opens an edit, typed text reaches the model while it is open, and a
 * commit turns the outcome into one undo step, or into none when a new text is blank. The cases
 * then read the document, the undo label and the editing map. The fixture is built anew and
 * captured before each case, so ids and history do not carry over between them.
 */
#include "model_fixture.h"

#include "capture/annotation/hit_testing.h"
#include "capture/annotation/text_layout.h"
#include "capture/util/capture_util.h"

#include <QInputMethodEvent>

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

struct TextEditing : ::testing::Test, ModelFixture {
    void SetUp() override { capture(); }

    // Reads the new item's id back from the counter, so the text must not be blank: a blank commit
    // adds nothing and the result would name an older id.
    std::uint32_t typeText(QPoint at, const QString& text)
    {
        tool(Kind::Text);
        click(at);
        model.commitText(text);
        return model.document().nextId - 1;
    }

    // Retypes the text item id, optionally dragging its box first.
    void retype(std::uint32_t id, const QString& text, QPoint moveBy = QPoint())
    {
        // Copied out of the document, so later changes to the item list cannot pull it away. The
        // id must exist, as the lookup is not checked for null.
        const Item item = *model.document().findItem(id);
        model.editText(item, floorPoint(item.points.first()));
        if (moveBy != QPoint()) {
            const QRect frame = model.textFrameRect();
            // One pixel inside the frame's left edge at mid-height, where a press takes hold of
            // the frame. A failed assertion below leaves only this helper; the calling test runs
            // on.
            const QPoint grip(frame.left() + 1, frame.center().y());
            ASSERT_TRUE(model.onTextFrame(grip));
            ASSERT_TRUE(model.pressControl(grip, 0));
            model.pointerDrag(grip + moveBy, 0);
            model.released(grip + moveBy);
        }
        model.commitText(text);
    }
};

} // namespace

TEST_F(TextEditing, NewTextsStartInsideTheDrawingArea)
{
    // The crop spans x 100 to 299, so a press at x 20 is pulled to 100 while y 150, already
    // inside, stays.
    model.setCrop(QRect(100, 100, 200, 100));
    model.beginText(QPoint(20, 150));
    EXPECT_EQ(model.textEdit()->at, QPoint(100, 150));
    editor();
    // After editor() the crop is no longer the limit: x -20 goes to 0, not to 100.
    model.beginText(QPoint(-20, 150));
    EXPECT_EQ(model.textEdit()->at, QPoint(0, 150));
}

TEST_F(TextEditing, EditingMapOfPlainAndBoxedTexts)
{
    ToolStyles styles = defaultToolStyles();
    // The box sizes checked below belong to 27 px: a pad of 8 and a radius of 27 / 4 = 6.75.
    toolStyle(styles, Kind::Text).fontPx = 27;
    model.start(plainPicture(), 1, styles);
    model.beginText(QPoint(10, 10));
    QVariantMap map = model.editing();
    EXPECT_EQ(map.size(), 19);
    EXPECT_EQ(map.value(QStringLiteral("fontPx")).toInt(), 27);
    EXPECT_EQ(map.value(QStringLiteral("pad")).toInt(), 0);
    EXPECT_EQ(map.value(QStringLiteral("radius")).toDouble(), 0.0);
    EXPECT_FALSE(map.contains(QStringLiteral("number")));

    model.setPanel({{QStringLiteral("boxed"), true}});
    map = model.editing();
    EXPECT_EQ(map.value(QStringLiteral("pad")).toInt(), 8);
    EXPECT_EQ(map.value(QStringLiteral("radius")).toDouble(), 6.75);
    EXPECT_EQ(map.value(QStringLiteral("stroke")).toInt(), 0);
    // Boxing swaps the colours' roles: the chosen one fills the box and the words take its
    // contrast colour.
    const QRgb colour = model.editingStyle().color;
    EXPECT_EQ(map.value(QStringLiteral("color")).toString(), hexColorText(contrastColor(colour)));
    EXPECT_EQ(map.value(QStringLiteral("fill")).toString(), hexColorText(colour));
}

TEST_F(TextEditing, TypedLineBreaksBecomeLineFeeds)
{
    model.beginText(QPoint(10, 10));
    // Qt's paragraph and line separators and CR LF all become a line feed, and CR LF must not
    // leave two.
    for (const QString& typed :
        {QStringLiteral("a\nb"), QStringLiteral("a\u2029b"), QStringLiteral("a\u2028b"), QStringLiteral("a\r\nb")}) {
        SignalCount editing(&model, &AnnotationModel::editingChanged);
        model.setEditingText(typed);
        EXPECT_EQ(model.textEdit()->text, QStringLiteral("a\nb"));
        EXPECT_EQ(editing.count, 0) << "typing never comes back to the box";
    }
    // An input method's composition reaches the model as the box's text once committed.
    QInputMethodEvent compose(QStringLiteral("ni"), {});
    // The event is not sent anywhere; only its commit string is appended, so the preedit "ni" must
    // not show up in the text.
    compose.setCommitString(QStringLiteral("你"));
    model.setEditingText(model.textEdit()->text + compose.commitString());
    EXPECT_EQ(model.textEdit()->text, QStringLiteral("a\nb你"));
    model.commitText(model.textEdit()->text);
    EXPECT_EQ(last().text, QStringLiteral("a\nb你"));
}

TEST_F(TextEditing, CommitTableOfRetypingMovingAndEmptying)
{
    const std::uint32_t id = typeText(QPoint(40, 40), QStringLiteral("abc"));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("添加"));

    retype(id, QStringLiteral("abd"));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("改文字"));
    EXPECT_EQ(model.document().findItem(id)->text, QStringLiteral("abd"));

    // New words and a 5 px drag in one commit make one step, named after the text. A single undo
    // takes back both, x 45 to 40.
    retype(id, QStringLiteral("xyz"), QPoint(5, 0));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("改文字"));
    EXPECT_EQ(model.document().findItem(id)->points.first(), QPointF(45, 40));
    model.undo();
    EXPECT_EQ(model.document().findItem(id)->text, QStringLiteral("abd"));
    EXPECT_EQ(model.document().findItem(id)->points.first(), QPointF(40, 40));
    model.redo();

    // With the words unchanged only the move is recorded: x goes from 45 to 50, then to 55 in the
    // next call. One undo lands on 50; merged moves would fall back to 45.
    retype(id, QStringLiteral("xyz"), QPoint(5, 0));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("移动"));
    retype(id, QStringLiteral("xyz"), QPoint(5, 0));
    model.undo();
    EXPECT_EQ(model.document().findItem(id)->points.first(), QPointF(50, 40)) << "moves of a text never merge";
    model.redo();

    retype(id, QStringLiteral("  "));
    EXPECT_FALSE(model.document().findItem(id));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("删除"));
}

TEST_F(TextEditing, BlankNewTextsLeaveNoTraceAndTextsKeepSpaces)
{
    tool(Kind::Text);
    click(QPoint(40, 40));
    model.commitText(QStringLiteral("   "));
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_FALSE(model.canUndo());
    typeText(QPoint(40, 40), QStringLiteral("  padded "));
    EXPECT_EQ(last().text, QStringLiteral("  padded "));
}

TEST_F(TextEditing, BadgeWithItsNoteIsOneUndoStep)
{
    tool(Kind::Number);
    click(QPoint(50, 50));
    ASSERT_TRUE(model.textEdit());
    EXPECT_EQ(model.editing().size(), 17);
    EXPECT_FALSE(model.editing().contains(QStringLiteral("borderHot")));
    EXPECT_FALSE(model.onTextFrame(model.textRect().topLeft() - QPoint(2, 2)));
    model.commitText(QStringLiteral("  x "));
    // Notes are trimmed at both ends, while free texts keep their spaces.
    EXPECT_EQ(last().text, QStringLiteral("x"));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("添加"));
    model.undo();
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_FALSE(model.canUndo());
    model.redo();
    EXPECT_EQ(last().text, QStringLiteral("x"));

    model.editNote(last(), QPoint(-1, -1));
    model.commitText(QStringLiteral("later"));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("改文字"));
    model.undo();
    EXPECT_EQ(last().text, QStringLiteral("x"));
}

TEST_F(TextEditing, DocumentCarriesTheTypedTextWithoutChangingTheModel)
{
    const std::uint32_t id = typeText(QPoint(40, 40), QStringLiteral("abc"));
    const Item item = *model.document().findItem(id);
    model.editText(item, QPoint(40, 40));
    model.setEditingText(QStringLiteral("typed"));
    // The open edit shows through in the document, yet the undo label is still that of the first
    // commit.
    EXPECT_EQ(model.document().findItem(id)->text, QStringLiteral("typed"));
    EXPECT_FALSE(model.canRedo());
    EXPECT_EQ(model.undoLabel(), QStringLiteral("添加"));
}

TEST_F(TextEditing, FrameAndGripFollowTheViewScale)
{
    model.setViewScale(1.5, 1);
    const std::uint32_t id = typeText(QPoint(100, 100), QStringLiteral("abc"));
    model.editText(*model.document().findItem(id), QPoint(100, 100));
    const QRect words = model.textRect();
    const int stroke = model.document().findItem(id)->effectiveTextStroke();
    EXPECT_EQ(model.textFrameRect(), words.adjusted(-9 - stroke, -9 - stroke, 9 + stroke, 9 + stroke));
    // The frame lies 9 px plus the stroke outside the words, and the grip reaches another 9 px
    // out. This is the last x that hits; one further left misses.
    const int outer = words.left() - 9 - stroke - 9;
    EXPECT_TRUE(model.onTextFrame(QPoint(outer, words.center().y())));
    EXPECT_FALSE(model.onTextFrame(QPoint(outer - 1, words.center().y())));
}

TEST_F(TextEditing, TokensNeverRepeat)
{
    const std::uint32_t id = typeText(QPoint(40, 40), QStringLiteral("abc"));
    model.editText(*model.document().findItem(id), QPoint(40, 40));
    const std::uint32_t first = model.textEdit()->token;
    model.commitText(QStringLiteral("abc"));
    model.editText(*model.document().findItem(id), QPoint(40, 40));
    EXPECT_NE(model.textEdit()->token, first);
}
