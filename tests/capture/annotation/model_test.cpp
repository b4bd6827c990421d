/*
 * Checks AnnotationModel through its public calls alone. Each test begins a session with start(),
 * openDocument() or resume(), or sets only the keys, then changes the model and reads back its
 * document, labels and flattened picture. Signals are counted by a Spy connected before the
 * change. The order inside a test matters, since undo, redo and the change flag depend on the
 * steps before them.
 */
#include "capture/annotation/annotation_model.h"
#include "capture/annotation/item_shapes.h"

#include <QKeySequence>
#include <gtest/gtest.h>

using namespace qx::capture;
using namespace qx::capture::annot;

namespace {

QImage picture()
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(qRgb(250, 250, 250));
    return image;
}

// Counts the emissions of one signal.
struct Spy {
    template <typename Signal> Spy(const AnnotationModel* model, Signal signal)
    {
        QObject::connect(model, signal, [this] { ++emitted; });
    }
    int count() const { return emitted; }
    int emitted = 0;
};

// A solid fill colours the inside of the rectangle, so a test can check a pixel in its middle.
CommandPtr addRect(QRect r)
{
    Item item;
    item.kind = Kind::Rect;
    item.points = rectPoints(r);
    item.style.fill = Fill::Solid;
    return std::make_unique<AddItems>(QList<Item>{item});
}

} // namespace

TEST(AnnotationModel, StartToolsUndoRedoAndFlatten)
{
    AnnotationModel model;
    Spy history(&model, &AnnotationModel::historyChanged);
    Spy items(&model, &AnnotationModel::itemsChanged);
    Spy tools(&model, &AnnotationModel::toolChanged);
    ToolStyles styles = defaultToolStyles();
    setNumberToolFormat(styles, NumberFormat::Roman);
    // A ratio of 0 is not usable and becomes 1.0. The number format set in the tool styles passes
    // into the document's first series.
    model.start(picture(), 0, styles);
    EXPECT_EQ(model.document().dpr, 1.0);
    EXPECT_EQ(model.document().series[0].format, NumberFormat::Roman);
    EXPECT_TRUE(model.flatten().isNull());
    EXPECT_TRUE(model.exportDocument().picture.isNull());

    // Indices that leave the tool as it is must emit nothing; the first emission comes with the
    // valid index 0.
    for (int bad : {-2, 10, -1})
        model.setTool(bad);
    EXPECT_EQ(tools.count(), 0);
    model.setTool(0);
    EXPECT_EQ(model.tool(), 0);
    EXPECT_EQ(tools.count(), 1);
    EXPECT_TRUE(model.panelVisible());

    model.setCrop(QRect(10, 10, 100, 50));
    model.runCommand(addRect(QRect(20, 20, 10, 10)));
    EXPECT_EQ(model.itemCount(), 1);
    EXPECT_EQ(model.undoLabel(), QStringLiteral("添加"));
    model.undo();
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_EQ(model.redoLabel(), QStringLiteral("添加"));
    model.redo();
    EXPECT_EQ(model.itemCount(), 1);
    EXPECT_GE(history.count(), 2);
    EXPECT_GE(items.count(), 2);

    const QImage flat = model.flatten();
    ASSERT_EQ(flat.size(), QSize(100, 50));
    // The crop starts at (10, 10), so this is (25, 25) of the picture, inside the rectangle from
    // 20 to 29. It shows the default colour at full opacity.
    EXPECT_EQ(flat.pixel(15, 15), 0xFFE53935u);
    const Package exported = model.exportDocument();
    EXPECT_EQ(exported.picture.size(), QSize(100, 50));
    // Export moves items to the crop's origin: 20 - 10 = 10.
    EXPECT_EQ(exported.document.items[0].points[0], QPointF(10, 10));

    model.clear();
    EXPECT_TRUE(model.picture().isNull());
    EXPECT_FALSE(model.hasChanges());
}

TEST(AnnotationModel, EditorChangesAndDiscard)
{
    AnnotationModel model;
    Package package;
    package.picture = picture();
    package.document.canvas = package.picture.size();
    package.document.crop = QRect(500, 500, 10, 10);
    // The package's crop lies wholly outside its 200 x 100 picture, so the whole picture is used
    // instead. The ratio of 2 given here does not change the one stored in the document.
    model.openDocument(package, 2, defaultToolStyles());
    EXPECT_TRUE(model.editor());
    EXPECT_EQ(model.crop(), QRect(0, 0, 200, 100));
    EXPECT_EQ(model.document().dpr, 1.0);
    EXPECT_FALSE(model.hasChanges());
    EXPECT_EQ(model.flatten().size(), QSize(200, 100));
    model.runCommand(addRect(QRect(20, 20, 10, 10)));
    EXPECT_TRUE(model.hasChanges());
    // Discarding is itself a step in the history, so one undo brings the changes back along with
    // the flag.
    model.discardChanges();
    EXPECT_FALSE(model.hasChanges());
    EXPECT_EQ(model.undoLabel(), QStringLiteral("放弃修改"));
    model.undo();
    EXPECT_TRUE(model.hasChanges());
}

TEST(AnnotationModel, ResumeClipsTheDraftCrop)
{
    AnnotationModel model;
    Document draft;
    draft.dpr = 2;
    // From (150, 50) only 50 x 50 pixels of this crop lie on the 200 x 100 picture.
    draft.crop = QRect(150, 50, 100, 100);
    draft.nextId = 9;
    model.resume(picture(), draft, defaultToolStyles());
    EXPECT_EQ(model.crop(), QRect(150, 50, 50, 50));
    // The draft's counter is kept though it has no items, so ids already handed out are not used
    // again.
    EXPECT_EQ(model.document().nextId, 9u);
    EXPECT_EQ(model.document().dpr, 2.0);
}

TEST(AnnotationModel, KeysLettersAndFinishKeys)
{
    AnnotationModel model;
    AnnotationModel::Keys keys = model.keys();
    // Slot 0 is the key behind pinKeyText() and slot 1 the one behind saveKeyText().
    keys[0] = Qt::Key_Return;
    keys[1] = Qt::Key_R;
    Spy spy(&model, &AnnotationModel::keysChanged);
    model.setKeys(keys);
    // Setting equal keys a second time must not emit.
    model.setKeys(keys);
    EXPECT_EQ(spy.count(), 1);
    // While R sits in slot 1 the first tool shows no letter; the second still shows E.
    EXPECT_EQ(model.toolList()[0].toMap().value(QStringLiteral("letter")).toString(), QString());
    EXPECT_EQ(model.toolList()[1].toMap().value(QStringLiteral("letter")).toString(), QStringLiteral("E"));
    // The keypad's Enter matches the Return in slot 0, even with the keypad modifier set.
    EXPECT_TRUE(model.isFinishKey(Qt::Key_Enter, Qt::KeypadModifier));
    EXPECT_TRUE(model.isFinishKey(Qt::Key_Return, 0));
    EXPECT_FALSE(model.isFinishKey(Qt::Key_R, 0));
    EXPECT_EQ(model.pinKeyText(), QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText));
    keys[1] = AnnotationModel::noKey;
    model.setKeys(keys);
    EXPECT_EQ(model.saveKeyText(), QString());
}
