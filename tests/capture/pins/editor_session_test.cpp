// The editor's sessions without a window: what Enter, Esc and the actions
// hand to the callbacks for each origin, projects read back, keys and zoom.
#include "capture/annotation/annotation_package.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/annotation/hit_testing.h"
#include "capture/annotation/item_shapes.h"
#include "capture/pins/capture_editor.h"
#include "capture/util/capture_util.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtQuick/QQuickWindow>

namespace qx::capture {
namespace {

// The picture is one flat light colour, so the tests tell pictures apart by size; 400 × 300 is the
// size the crop and handle cases below are worked out for.
QImage picture(QSize size = QSize(400, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(240, 242, 245));
    return image;
}

// Gives the row in annot::tools(), which is what setTool takes, so the tests hold no fixed tool
// order. A kind missing from the table gives -1, the same value drawRect passes to put the tool
// away.
int toolOf(annot::Kind kind)
{
    const QList<annot::ToolInfo>& table = annot::tools();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].kind == kind)
            return i;
    return -1;
}

// Records what the editor hands to its callbacks.
struct Recorder {
    // Copies with picture and project are counted apart from copies by entry id, so a test can
    // tell which of the two ways an action took.
    int copies = 0;
    QByteArray copiedProject;
    QList<qint64> copiedEntries;
    int remembered = 0;
    QStringList saves;
    int closed = 0;
    int openFailed = 0;
    QSet<qint64> entries;
    // Both dialogs give this one answer. Left unset it is an empty path, which the editor takes as
    // a cancelled dialog.
    QString dialogAnswer;
    QString pdfBaseName;
    // Runs inside askSavePath before the answer is returned, so a test can act on the editor while
    // its save dialog is still open. askPdfPath does not run it.
    std::function<void()> duringDialog;

    // The lambdas hold a pointer to this very Recorder, so what the editor reports lands here and
    // not in a copy of it.
    CaptureEditor::Callbacks callbacks()
    {
        CaptureEditor::Callbacks c;
        // Any id gets a picture, also one not in entries; whether an entry still exists is told by
        // hasEntry alone.
        c.entryPicture = [](qint64) { return picture(); };
        c.hasEntry = [this](qint64 id) { return entries.contains(id); };
        c.copy = [this](const QImage&, const QByteArray& project) {
            ++copies;
            copiedProject = project;
        };
        c.copyEntry = [this](qint64 id) { copiedEntries << id; };
        c.remember = [this](const QImage&, const QByteArray&) { ++remembered; };
        c.save = [this](const QImage&, const QString& path) { saves << path; };
        c.askSavePath = [this](QQuickWindow*) {
            if (duringDialog)
                duringDialog();
            return dialogAnswer;
        };
        c.askPdfPath = [this](QQuickWindow*, const QString& baseName) {
            pdfBaseName = baseName;
            return dialogAnswer;
        };
        c.closed = [this] { ++closed; };
        c.openFailed = [this](EditorOpening, qint64) { ++openFailed; };
        return c;
    }
};

// Each test gets a fresh editor and recorder. Input goes straight to the editor's or the model's
// methods, so most sessions run without a window; the two tests about window places and sizes make
// their own.
struct EditorTest : ::testing::Test {
    CaptureEditor editor;
    Recorder recorder;

    void SetUp() override { editor.setCallbacks(recorder.callbacks()); }

    // Draws through the model in picture pixels, past the editor's mouse handling, so zoom and pan
    // play no part. It leaves one changed item and no tool; the new item may still be selected,
    // which is why the Esc tests call deselect first.
    void drawRect()
    {
        AnnotationModel* model = editor.model();
        model->setTool(toolOf(annot::Kind::Rect));
        model->pressed(QPoint(20, 20), 0);
        model->pointerDrag(QPoint(120, 90), 0);
        model->released(QPoint(120, 90));
        model->setTool(-1);
    }

    // Returns the editor's own answer whether it took the key.
    bool key(int key, int modifiers = 0) { return editor.keyPressed(key, modifiers); }

    // The pointer at a picture pixel, through the editor's own mouse input
    // (the window forwards its mouse area's points in window units).
    QPointF onWindow(QPoint pixel) const
    {
        // Half a pixel is added to aim at the pixel's middle, so that rounding on the way back to
        // picture pixels cannot land on a neighbour. At scale 1, pixel (100, 80) is aimed at
        // 100.5, 80.5 from the content's origin.
        return editor.contentOrigin()
            + QPointF((pixel.x() + 0.5) * editor.scaleX(), (pixel.y() + 0.5) * editor.scaleY());
    }
    void drag(QPoint from, QPoint to)
    {
        // Both ends are worked out before the press, so nothing the drag changes in the view can
        // move its target. The first move puts the pointer on the start as a real mouse would, and
        // the halfway move makes it a drag and not a jump.
        const QPointF a = onWindow(from), b = onWindow(to);
        editor.mouseMoved(a.x(), a.y(), 0);
        editor.mousePressed(a.x(), a.y(), Qt::LeftButton, 0);
        editor.mouseMoved((a.x() + b.x()) / 2, (a.y() + b.y()) / 2, 0);
        editor.mouseMoved(b.x(), b.y(), 0);
        editor.mouseReleased(b.x(), b.y(), Qt::LeftButton);
    }
    void click(QPoint at) { drag(at, at); }

    // A project is unpacked on a worker: its session begins once the
    // result comes back to this thread, or the open fails.
    bool unpacked()
    {
        // The result reaches this thread through its event loop, so events must be processed while
        // waiting. The wait ends with an open session, a reported failure or after 30 s, and the
        // last two both return false. openFailed must be 0 on entry, or the loop ends at once; a
        // test that waits twice resets it.
        QElapsedTimer waited;
        waited.start();
        while (!editor.isOpen() && recorder.openFailed == 0 && waited.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return editor.isOpen();
    }

    // The model's own Esc comes first: it drops the selection of a new item.
    void deselect()
    {
        // With nothing selected no key is sent, since that Esc would already give up the changes
        // or close the editor.
        if (editor.model()->selectedCount() > 0) {
            EXPECT_TRUE(key(Qt::Key_Escape));
        }
        ASSERT_EQ(editor.model()->selectedCount(), 0);
    }
};

TEST_F(EditorTest, EnterOnAPictureCopiesTheFinishedPictureAndCloses)
{
    // No source file is named, so the session has a picture and nothing else.
    ASSERT_TRUE(editor.openPicture(picture(), QString()));
    EXPECT_TRUE(editor.isOpen());
    EXPECT_TRUE(key(Qt::Key_Return));
    EXPECT_EQ(recorder.copies, 1);
    EXPECT_TRUE(recorder.copiedProject.isEmpty()); // a plain picture carries no project
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(recorder.closed, 1);
}

TEST_F(EditorTest, AnUnchangedEntryThatStillExistsIsCopiedById)
{
    // hasEntry must say yes for 7, or the unchanged entry could not be copied by its id.
    recorder.entries = {7};
    ASSERT_TRUE(editor.openEntry(7));
    editor.act(0);
    EXPECT_EQ(recorder.copiedEntries, QList<qint64>{7});
    EXPECT_EQ(recorder.copies, 0);

    // The same entry with a shape on it no longer matches what is stored, so the finished picture
    // and its project go to copy; the list of copied ids stays at one.
    ASSERT_TRUE(editor.openEntry(7));
    drawRect();
    editor.act(0);
    EXPECT_EQ(recorder.copiedEntries.size(), 1);
    EXPECT_EQ(recorder.copies, 1);
    const auto unpacked = annot::unpack(recorder.copiedProject);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(unpacked->document.items.size(), 1);
}

TEST_F(EditorTest, PinSessionsApplyOnlyChangesAndShowThePinAgain)
{
    int applied = 0;
    QList<bool> shown;
    bool alive = true;
    // The hooks refer to the test's own variables, so setting alive to false later changes the
    // answer for a session that is already open.
    const auto pinEdit = [&] {
        CaptureEditor::PinEdit pin;
        pin.picture = picture(QSize(200, 100));
        pin.rect = QRect(100, 100, 200, 100);
        pin.alive = [&] { return alive; };
        pin.setShown = [&](bool on) { shown << on; };
        pin.apply = [&](const QImage&, const QByteArray&) { ++applied; };
        return pin;
    };

    ASSERT_TRUE(editor.openPin(pinEdit()));
    EXPECT_TRUE(editor.fromPin());
    EXPECT_EQ(editor.copyText(), QStringLiteral("完成"));
    // Nothing was changed, so finishing neither applies to the pin nor falls back to a copy.
    editor.act(0);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(recorder.copies, 0);

    ASSERT_TRUE(editor.openPin(pinEdit()));
    drawRect();
    // A changed pin session applies its result and remembers it, but leaves the clipboard alone.
    editor.act(0);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(recorder.remembered, 1);
    EXPECT_EQ(recorder.copies, 0);

    // Opening a picture over a pin session gives the pin back unchanged.
    shown.clear();
    ASSERT_TRUE(editor.openPin(pinEdit()));
    drawRect();
    ASSERT_TRUE(editor.openPicture(picture(), QString()));
    // The list was cleared before openPin, so the single true comes from the session being
    // replaced, and applied staying at 1 shows that the drawn rectangle was dropped.
    EXPECT_EQ(shown, QList<bool>{true});
    EXPECT_EQ(applied, 1);
    editor.close();

    // A pin that went away while edited: Enter copies instead.
    ASSERT_TRUE(editor.openPin(pinEdit()));
    alive = false;
    shown.clear();
    // The pin is gone, so the result goes to copy even though nothing was drawn, and setShown is
    // not called for a pin that no longer exists.
    editor.act(0);
    EXPECT_EQ(recorder.copies, 1);
    EXPECT_TRUE(shown.isEmpty());

    EXPECT_FALSE(editor.openPin(pinEdit())); // a gone pin does not open
}

TEST_F(EditorTest, ALentSessionIsAnsweredExactlyOnce)
{
    struct Way {
        const char* name;
        std::function<void(CaptureEditor&)> end;
        // How often each hook must have been called once the session has ended this way; exactly
        // one of the two is 1.
        int done, cancel;
    } ways[] = {
        {"Enter", [](CaptureEditor& e) { e.keyPressed(Qt::Key_Enter, 0); }, 1, 0},
        {"Save", [](CaptureEditor& e) { e.act(1); }, 1, 0},
        {"Esc", [](CaptureEditor& e) { e.keyPressed(Qt::Key_Escape, 0); }, 0, 1},
        {"Cancel", [](CaptureEditor& e) { e.act(2); }, 0, 1},
        {"close", [](CaptureEditor& e) { e.close(); }, 0, 1},
        {"another session", [](CaptureEditor& e) { e.openPicture(picture(), QString()); }, 0, 1},
    };
    for (const Way& way : ways) {
        int done = 0;
        int cancel = 0;
        QByteArray project;
        CaptureEditor::LentHooks hooks;
        hooks.done = [&](const QImage& result, const QByteArray& bytes) {
            ++done;
            project = bytes;
            EXPECT_FALSE(result.isNull());
        };
        hooks.cancel = [&] { ++cancel; };
        // With a picture and no project bytes there is nothing to unpack, so the session is open
        // at once and can be ended without waiting.
        ASSERT_TRUE(editor.openProject(picture(), QByteArray(), std::move(hooks))) << way.name;
        EXPECT_FALSE(editor.hangable());
        way.end(editor);
        // A second end must not call a hook again. It also closes the picture session that the
        // last way leaves open, so the next way starts from a closed editor.
        editor.close();
        EXPECT_EQ(done, way.done) << way.name;
        EXPECT_EQ(cancel, way.cancel) << way.name;
        // The ways that cancel hand over no bytes, so there is no project to check for them.
        if (done) {
            EXPECT_TRUE(annot::unpack(project)) << way.name; // the result always carries its project
        }
    }
}

// Without a picture nothing opens and no hook is called; an unreadable
// project found so once unpacked is cancelled once, and told.
TEST_F(EditorTest, AnUnreadableLentSessionDoesNotOpen)
{
    int done = 0, cancelled = 0;
    // A new set for each open, since openProject takes the hooks by move.
    const auto hooks = [&] {
        return CaptureEditor::LentHooks{[&](const QImage&, const QByteArray&) { ++done; }, [&] { ++cancelled; }};
    };
    EXPECT_FALSE(editor.openProject(QImage(), QByteArray(), hooks()));
    EXPECT_EQ(cancelled, 0);
    // The open is accepted here because the bytes are read later, on the worker; the failure shows
    // while unpacked() waits, through openFailed and the cancel hook.
    ASSERT_TRUE(editor.openProject(QImage(), QByteArray("not a package"), hooks()));
    EXPECT_FALSE(unpacked());
    EXPECT_EQ(recorder.openFailed, 1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(done, 0);
    // With a picture the plain picture opens in its place.
    recorder.openFailed = 0;
    ASSERT_TRUE(editor.openProject(picture(), QByteArray("not a package"), hooks()));
    EXPECT_TRUE(unpacked());
    EXPECT_EQ(editor.notice(), QStringLiteral("标注文件已损坏。"));
    editor.close();
    // The plain picture opened with the same lent hooks, so closing it unfinished cancels them:
    // one call from the failed open and one from here.
    EXPECT_EQ(cancelled, 2);
}

// An open that comes while a project is still unpacking wins: the older
// open's hooks are cancelled at once.
TEST_F(EditorTest, AnOpenDuringUnpackingSupersedesIt)
{
    annot::Document document;
    document.canvas = QSize(400, 300);
    document.crop = QRect(QPoint(0, 0), document.canvas);
    const QByteArray bytes = annot::pack(document, picture(), QByteArray());
    int cancelled = 0;
    CaptureEditor::LentHooks hooks{[](const QImage&, const QByteArray&) {}, [&] { ++cancelled; }};
    ASSERT_TRUE(editor.openProject(QImage(), bytes, std::move(hooks)));
    // No events are processed between the two opens, so the worker's result cannot have been
    // delivered yet. The picture's size differs from the project's 400 × 300, so the size text
    // tells which open won.
    ASSERT_TRUE(editor.openPicture(picture(QSize(320, 200)), QString()));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(editor.sizeText(), QStringLiteral("320 × 200"));
}

TEST_F(EditorTest, AProjectWrittenByTheAnnotationPackageReadsBackWithItsItems)
{
    annot::Document document;
    document.canvas = QSize(400, 300);
    // Smaller than the canvas and away from its corner, so reading back the full picture in its
    // place would show in both crop() and the size text.
    document.crop = QRect(10, 20, 300, 200);
    annot::Item item;
    item.kind = annot::Kind::Rect;
    item.id = 1;
    item.seq = 1;
    item.points = {QPointF(30, 40), QPointF(130, 90)};
    item.style = annot::styleForItem(annot::defaultToolStyles(), annot::Kind::Rect, 1.0);
    document.items = {item};
    // One above the id in use, so that the next item drawn would not share it.
    document.nextId = 2;
    const QByteArray bytes = annot::pack(document, picture(), QByteArray());

    QByteArray returned;
    CaptureEditor::LentHooks hooks;
    hooks.done = [&](const QImage&, const QByteArray& project) { returned = project; };
    // No picture is passed: it has to come from the package itself.
    ASSERT_TRUE(editor.openProject(QImage(), bytes, std::move(hooks)));
    ASSERT_TRUE(unpacked());
    EXPECT_EQ(editor.model()->itemCount(), 1);
    EXPECT_EQ(editor.model()->crop(), QRect(10, 20, 300, 200));
    EXPECT_EQ(editor.sizeText(), QStringLiteral("300 × 200"));
    // Items read from a project are the starting state and do not count as changes.
    EXPECT_FALSE(editor.model()->hasChanges());

    // A lent session answers through done even when unchanged, and the project it returns must
    // still hold the item.
    editor.act(0);
    const auto back = annot::unpack(returned);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->document.items.size(), 1);
    EXPECT_EQ(back->document.items[0].kind, annot::Kind::Rect);
}

TEST_F(EditorTest, EscWithChangesGivesThemUpFirstThenCloses)
{
    ASSERT_TRUE(editor.openPicture(picture(), QString()));
    drawRect();
    ASSERT_EQ(editor.model()->itemCount(), 1);
    deselect();

    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(editor.isOpen());
    EXPECT_EQ(editor.model()->itemCount(), 0);
    EXPECT_EQ(editor.notice(), QStringLiteral("已放弃修改 · Ctrl+Z 恢复"));

    editor.model()->undo(); // the discard is one undoable step
    EXPECT_EQ(editor.model()->itemCount(), 1);
    // Undo may bring the item back selected, and an Esc spent on the selection would upset the
    // count of the next ones.
    deselect();
    // The undone discard makes the session changed again, so this Esc gives the changes up a
    // second time and the editor stays open.
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_TRUE(editor.isOpen());

    // Nothing is left to give up, so Esc now closes, without a copy.
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(recorder.copies, 0);
}

TEST_F(EditorTest, EscInPinModeClosesWithThePinAsItWas)
{
    int applied = 0;
    // Only the picture and apply are set; the session opens without alive and setShown.
    CaptureEditor::PinEdit pin;
    pin.picture = picture(QSize(200, 100));
    pin.apply = [&](const QImage&, const QByteArray&) { ++applied; };
    ASSERT_TRUE(editor.openPin(pin));
    drawRect();
    deselect();
    // Unlike in a picture session, one Esc closes although a shape was drawn.
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(editor.isOpen());
    EXPECT_EQ(applied, 0);
}

TEST_F(EditorTest, SaveDialogsSwallowActionsAndKeysAndSuggestTheBaseName)
{
    ASSERT_TRUE(editor.openPicture(picture(), QStringLiteral("/tmp/shot.final.png")));
    EXPECT_EQ(editor.sourceFileName(), QStringLiteral("shot.final.png"));
    // The dialog's answer is still empty here, so the PDF save counts as cancelled. The suggested
    // name loses its last suffix only: shot.final.png becomes shot.final.
    editor.act(18);
    EXPECT_EQ(recorder.pdfBaseName, QStringLiteral("shot.final"));
    EXPECT_TRUE(editor.isOpen()); // the dialog was cancelled
    EXPECT_TRUE(recorder.saves.isEmpty());

    bool keyTaken = false;
    // Stands for input that arrives while the dialog is open: the copy action must do nothing, and
    // Return must be reported as taken so that it goes no further.
    recorder.duringDialog = [&] {
        editor.act(0);
        keyTaken = editor.keyPressed(Qt::Key_Return, 0);
    };
    recorder.dialogAnswer = QStringLiteral("/tmp/out.png");
    editor.act(14);
    EXPECT_TRUE(keyTaken);
    EXPECT_EQ(recorder.copies, 0);
    EXPECT_EQ(recorder.saves, QStringList{QStringLiteral("/tmp/out.png")});
    EXPECT_EQ(recorder.remembered, 1);
    EXPECT_FALSE(editor.isOpen());
}

TEST_F(EditorTest, SaveWithoutASourceFollowsTheSaveFolderSetting)
{
    // Set before the open, so the setting has to survive the start of a session. Had a dialog been
    // asked, its empty answer would have cancelled the save and left the list empty.
    editor.model()->setSaveDirect(true);
    ASSERT_TRUE(editor.openPicture(picture(), QString()));
    editor.act(1);
    EXPECT_EQ(recorder.saves, QStringList{QString()}); // the save folder and its default name
    EXPECT_FALSE(editor.isOpen());
}

TEST_F(EditorTest, CtrlWheelZoomsByWholeNotchesOfTheZoomTable)
{
    ASSERT_TRUE(editor.openPicture(picture(QSize(300, 200)), QString()));
    ASSERT_DOUBLE_EQ(editor.zoom(), 1.0);
    const double next = stepZoom(1.0, 1, 8.0, 0.0);
    ASSERT_GT(next, 1.0);

    // A notch is 120, so each of these is a third of one: 40 and 80 leave the zoom alone, and the
    // third call reaches 120 and steps once.
    editor.wheeled(500, 300, 40, 0, Qt::ControlModifier);
    editor.wheeled(500, 300, 40, 0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(editor.zoom(), 1.0);
    editor.wheeled(500, 300, 40, 0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(editor.zoom(), next);

    // Reversing drops the partial sum.
    editor.wheeled(500, 300, 40, 0, Qt::ControlModifier);
    editor.wheeled(500, 300, -40, 0, Qt::ControlModifier);
    editor.wheeled(500, 300, -40, 0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(editor.zoom(), next);
    // The sum restarted at the reversal and went -40, -80, -120, so the step comes here. Had the
    // earlier +40 been kept, it would stand at -80 and the zoom would not move.
    editor.wheeled(500, 300, -40, 0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(editor.zoom(), 1.0);
}

TEST_F(EditorTest, ZoomKeysStopAtTheEndsOfTheTable)
{
    ASSERT_TRUE(editor.openPicture(picture(QSize(300, 200)), QString()));
    const QList<double>& table = zoomTable();
    // Presses past the last step must leave the zoom at the end of the table.
    for (int i = 0; i < 80; ++i)
        key(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(editor.zoom(), 8.0);
    EXPECT_EQ(editor.zoomText(), QStringLiteral("800%"));
    for (int i = 0; i < 80; ++i)
        key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(editor.zoom(), table.first());
    EXPECT_TRUE(editor.linear());

    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(editor.fitting());
    EXPECT_DOUBLE_EQ(editor.zoom(), 1.0); // a small picture fits at 100 %
}

TEST_F(EditorTest, SmallPicturesAreCentredAndDoNotPan)
{
    ASSERT_TRUE(editor.openPicture(picture(QSize(300, 200)), QString()));
    const QPoint centred = editor.pan();
    // The view is 1000 × 544, what a window of 1000 × 700 has left after 156 for its rows, so the
    // pan is (350, 172).
    EXPECT_EQ(centred, QPoint((1000 - 300) / 2, (544 - 200) / 2));
    for (int k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End})
        key(k);
    EXPECT_EQ(editor.pan(), centred);
}

TEST_F(EditorTest, LargePicturesPanWithKeysAndWheelWithinTheirEdges)
{
    ASSERT_TRUE(editor.openPicture(picture(QSize(3000, 2000)), QString()));
    // A large picture opens fitted to the view; Z switches between that and 100 %, where it is
    // larger than the view and can pan.
    key(Qt::Key_Z); // fit to 100 %
    ASSERT_DOUBLE_EQ(editor.zoom(), 1.0);
    key(Qt::Key_Home);
    EXPECT_EQ(editor.pan(), QPoint(0, 0));
    key(Qt::Key_Right);
    // Pan is where the picture's top left lies in the view, so moving right over the picture makes
    // it negative. An arrow key moves 48 and a wheel notch 64, which gives -48 - 64 = -112 after
    // the sideways notch below.
    EXPECT_EQ(editor.pan(), QPoint(-48, 0));
    editor.wheeled(10, 200, -120, 0, 0);
    EXPECT_EQ(editor.pan(), QPoint(-48, -64));
    editor.wheeled(10, 200, -120, 0, Qt::ShiftModifier); // sideways
    EXPECT_EQ(editor.pan(), QPoint(-112, -64));
    key(Qt::Key_End);
    // The far corner: the picture's right and bottom edges meet the view's, at (-2000, -1456).
    EXPECT_EQ(editor.pan(), QPoint(1000 - 3000, 544 - 2000));
    key(Qt::Key_Z); // back to fit
    EXPECT_TRUE(editor.fitting());
    EXPECT_LT(editor.zoom(), 1.0);
}

TEST_F(EditorTest, ThePinEditKeyFinishesOnlyWhenTheEditorHasNoUseForIt)
{
    struct Case {
        QKeyCombination key;
        bool finishes;
    } cases[] = {
        {QKeyCombination(Qt::Key_F9), true},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_E), true},
        {QKeyCombination(Qt::Key_Escape), false},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Z), false},
        {QKeyCombination(Qt::Key_Space), false},
        {QKeyCombination(Qt::Key_unknown), false},
    };
    // Qt's codes for Latin letter keys are those of the capital letters, so the tool's letter is
    // raised before it becomes a key.
    const QChar letter = annot::tools().first().letter.toUpper();
    CaptureKeys::Keys keys = CaptureKeys::defaults();
    keys[std::size_t(KeyAction::PinEdit)] = QKeyCombination(Qt::Key(letter.unicode()));
    editor.setKeys(keys);
    EXPECT_FALSE(editor.pinEditFinishes()) << "a tool letter";
    for (const Case& c : cases) {
        keys[std::size_t(KeyAction::PinEdit)] = c.key;
        editor.setKeys(keys);
        EXPECT_EQ(editor.pinEditFinishes(), c.finishes) << c.key.toCombined();
    }
}

TEST_F(EditorTest, HoldingSpaceTurnsALeftDragIntoPanning)
{
    ASSERT_TRUE(editor.openPicture(picture(QSize(3000, 2000)), QString()));
    key(Qt::Key_Z); // 100 %
    key(Qt::Key_Home);
    editor.model()->setTool(toolOf(annot::Kind::Rect));
    // Puts the pointer over the picture first, so the cursor kept below is the one the tool shows
    // there and can be compared after Space is let go.
    editor.mouseMoved(300, 300, 0);
    const int toolCursor = editor.cursorShape();

    editor.spaceHeld(true);
    EXPECT_EQ(editor.cursorShape(), 17);
    editor.mousePressed(300, 300, Qt::LeftButton, 0);
    EXPECT_EQ(editor.cursorShape(), 18);
    editor.mouseMoved(200, 250, 0);
    // The picture follows the pointer from its start at (0, 0): 200 - 300 and 250 - 300.
    EXPECT_EQ(editor.pan(), QPoint(-100, -50));
    editor.mouseReleased(200, 250, Qt::LeftButton);
    editor.spaceHeld(false);
    EXPECT_EQ(editor.cursorShape(), toolCursor);
    EXPECT_EQ(editor.model()->itemCount(), 0) << "nothing was drawn";

    // The middle button pans without Space.
    editor.mousePressed(200, 250, Qt::MiddleButton, 0);
    editor.mouseMoved(240, 250, 0);
    editor.mouseReleased(240, 250, Qt::MiddleButton);
    // 40 to the right of where the Space drag left it: -100 + 40.
    EXPECT_EQ(editor.pan(), QPoint(-60, -50));

    // A left drag without Space draws.
    editor.mousePressed(300, 300, Qt::LeftButton, 0);
    editor.mouseMoved(400, 380, 0);
    editor.mouseReleased(400, 380, Qt::LeftButton);
    EXPECT_EQ(editor.model()->itemCount(), 1);
    EXPECT_EQ(editor.pan(), QPoint(-60, -50));
}

TEST_F(EditorTest, AltWheelSizesTheToolInsteadOfPanning)
{
    ASSERT_TRUE(editor.openPicture(picture(QSize(3000, 2000)), QString()));
    key(Qt::Key_Z);
    key(Qt::Key_Home);
    editor.model()->setTool(toolOf(annot::Kind::Rect));
    // The panel shows the chosen tool's style, so its width is what Alt and the wheel should
    // change while the pan stays put.
    const QVariant before = editor.model()->panel().value(QStringLiteral("width"));
    editor.wheeled(300, 300, 120, 0, Qt::AltModifier);
    EXPECT_EQ(editor.pan(), QPoint(0, 0));
    EXPECT_NE(editor.model()->panel().value(QStringLiteral("width")), before);
}

// The editor's presses meet the model's controls before its tools, as the
// overlay's do: a selected shape's handles resize it from the opposite side,
// and a picture cropped by its handles keeps the corners it was not dragged by.
TEST_F(EditorTest, EveryHandleOfASelectedShapeResizesItAndTheNearSidesStay)
{
    // Different in x and y, so a mix-up of the axes shows, and smaller than the shape of about 120
    // × 90, so a side dragged inwards does not cross the one opposite.
    const QPoint by(23, 17);
    for (int handle = 0; handle < 8; ++handle) {
        SCOPED_TRACE(handle);
        ASSERT_TRUE(editor.openPicture(picture(), QString()));
        AnnotationModel* model = editor.model();
        model->setTool(toolOf(annot::Kind::Rect));
        // The new shape comes selected, which is what makes its handles live for the next drag.
        drag(QPoint(100, 80), QPoint(220, 170));
        ASSERT_EQ(model->itemCount(), 1);
        ASSERT_EQ(model->selectedCount(), 1);
        const annot::Item before = model->document().items.first();
        const QRect start = annot::itemRect(before);
        // Handles can lie between pixels while drag takes whole ones, so the point is floored to
        // the pixel that holds it.
        const QPoint grip = annot::floorPoint(annot::handlePoints(before)[handle]);
        drag(grip, grip + by);
        ASSERT_EQ(model->itemCount(), 1) << "the drag drew a second shape";
        const QRect after = annot::itemRect(model->document().items.first());
        // Handles run clockwise from the top left: 0 to 2 along the top, 3 on the right, 4 to 6
        // along the bottom from right to left, 7 on the left. Handle 0 thus moves a left side at
        // 100 to 123 and a top at 80 to 97, and the other two sides stay.
        const bool left = handle == 0 || handle == 6 || handle == 7;
        const bool right = handle >= 2 && handle <= 4;
        const bool top = handle <= 2;
        const bool bottom = handle >= 4 && handle <= 6;
        EXPECT_EQ(after.left(), start.left() + (left ? by.x() : 0));
        EXPECT_EQ(after.right(), start.right() + (right ? by.x() : 0));
        EXPECT_EQ(after.top(), start.top() + (top ? by.y() : 0));
        EXPECT_EQ(after.bottom(), start.bottom() + (bottom ? by.y() : 0));
        editor.close();
    }
}

TEST_F(EditorTest, DraggingACropEdgeOrCornerCropsThePicture)
{
    // The pixel the drag ends on stays in the crop. A left edge dragged to 40 leaves 40 to 399, a
    // width of 360; a right edge dragged to 350 leaves 0 to 350, a width of 351.
    struct Case {
        QPoint grip, to;
        QRect crop;
    } cases[] = {
        {{0, 150}, {40, 150}, QRect(40, 0, 360, 300)},
        {{200, 0}, {200, 30}, QRect(0, 30, 400, 270)},
        {{399, 150}, {350, 150}, QRect(0, 0, 351, 300)},
        {{200, 299}, {200, 250}, QRect(0, 0, 400, 251)},
        {{0, 0}, {20, 10}, QRect(20, 10, 380, 290)},
        {{399, 299}, {300, 200}, QRect(0, 0, 301, 201)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.grip.x() << "," << c.grip.y());
        ASSERT_TRUE(editor.openPicture(picture(), QString()));
        ASSERT_EQ(editor.model()->crop(), QRect(0, 0, 400, 300));
        drag(c.grip, c.to);
        EXPECT_EQ(editor.model()->crop(), c.crop);
        // No tool is chosen, so the drag must crop and not draw.
        EXPECT_EQ(editor.model()->itemCount(), 0);
        editor.close();
    }
}

TEST_F(EditorTest, EachClickOfTheNumberToolPlacesABadge)
{
    ASSERT_TRUE(editor.openPicture(picture(), QString()));
    AnnotationModel* model = editor.model();
    model->setTool(toolOf(annot::Kind::Number));
    // Far enough apart that no click lands on an earlier badge, which would pick that one up and
    // place none.
    const QPoint spots[] = {{60, 60}, {200, 80}, {120, 220}};
    for (int k = 0; k < 3; ++k) {
        click(spots[k]);
        EXPECT_EQ(model->itemCount(), k + 1) << "click " << k + 1;
    }
}

// With a window, a pin at 100 % lands where the picture is shown; at any
// other zoom it is centred on the window.
TEST_F(EditorTest, PinAtFullSizeLiesOverTheShownPicture)
{
    QQuickWindow window;
    QList<QPoint> pins;
    // setCallbacks replaces the whole set, so this starts from the recorder's and adds the two
    // that need a window.
    CaptureEditor::Callbacks c = recorder.callbacks();
    const QRect client(500, 300, 1000, 700);
    c.clientRect = [&](QQuickWindow*) { return client; };
    c.pin = [&](const QImage&, const QByteArray&, QPoint topLeft) { pins << topLeft; };
    editor.setCallbacks(std::move(c));
    editor.setWindow(&window);

    ASSERT_TRUE(editor.openPicture(picture(QSize(300, 200)), QString()));
    // The same size as the client rectangle above, so the editor's layout and the place reported
    // for the window agree.
    editor.setWindowSize(QSize(1000, 700), 1.0);
    ASSERT_DOUBLE_EQ(editor.zoom(), 1.0);
    const QRect shown = editor.exportScreenRect();
    EXPECT_EQ(shown.size(), QSize(300, 200));
    EXPECT_EQ(shown.topLeft(), client.topLeft() + editor.viewport().topLeft() + editor.pan());
    editor.act(3);
    ASSERT_EQ(pins.size(), 1);
    EXPECT_EQ(pins[0], shown.topLeft());
    EXPECT_EQ(recorder.remembered, 1);

    ASSERT_TRUE(editor.openPicture(picture(QSize(300, 200)), QString()));
    editor.setWindowSize(QSize(1000, 700), 1.0);
    key(Qt::Key_Plus, Qt::ControlModifier);
    editor.act(3);
    ASSERT_EQ(pins.size(), 2);
    // The pin has the picture's full size whatever the zoom, so half of 300 × 200 is taken off the
    // centre. QRect's centre rounds down to (999, 649), which puts the pin at (849, 549).
    EXPECT_EQ(pins[1], client.center() - QPoint(150, 100));
    // The window is local to the test while the editor lives on in the fixture, so the editor must
    // let go of it before it is destroyed.
    editor.setWindow(nullptr);
}

// Waits, with events flowing, until the condition holds (5 s at most).
bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // Asked once more, so a condition that came true in the last round still counts after the time
    // ran out.
    return condition();
}

TEST_F(EditorTest, AWindowTheSystemSizedDifferentlyIsSizedAgainOnceSettled)
{
    QQuickWindow window;
    // Set before the open, since opening the picture is what sizes the window.
    editor.setWindow(&window);
    ASSERT_TRUE(editor.openPicture(picture(QSize(700, 400)), QString()));
    const QSize expected = window.size();
    // The width is 700 + 32. The height is 400 + 32 for the picture and 156 for the rows: 100
    // above the view and 56 below it.
    EXPECT_EQ(expected, QSize(732, 588)) << "the picture and the window's rows";
    window.resize(900, 500); // as a window manager might
    // The editor sizes the window again only after events have run, so the test has to wait and
    // cannot compare at once.
    EXPECT_TRUE(waitUntil([&] { return window.size() == expected; }));
    EXPECT_EQ(editor.viewRect(), QRectF(0, 100, 732, 588 - 156));
    editor.setWindow(nullptr);
}

} // namespace
} // namespace qx::capture
