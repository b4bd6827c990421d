/*
 * Drives the toolbar editor with keys and mouse in a shown view, and reads the key list's
 * properties without any window. EditorView writes a small page to a temporary folder and loads
 * it; the editor's moved and toggled signals change the page's properties, and bindings carry
 * order and hidden back into the editor. The tests therefore read results from the page's root as
 * well as from the editor. keyRows builds a new engine for each list it returns, so nothing
 * carries over between those checks.
 */
#include "capture/uikit/quillet_module.h"
#include "tests/capture/uikit/window/find_item.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The bar splits the two rows: 15 ids before it, 12 after. The widths, the key walk and the drop
// point below all count on these numbers.
constexpr char defaultOrder[] = "rect,ellipse,arrow,pen,text,number,mosaic,undo,redo,round,pin,hang,save,cancel,copy|"
                                "line,marker,spotlight,ocr,table,formula,translate,qr,long,record,delay,help";

// The editor alone in a view, with the page's part played by its root: the
// order follows every move and the hidden ids every toggle.
class EditorView {
public:
    // A failure on the way leaves ready false: without the file the source cannot load,
    // rootObject() is null and && stops before editor() searches below it. A test must assert
    // ready before it uses root(), editor() or key().
    explicit EditorView(int width)
    {
        qx::uikit::prepareEngine(*view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        QFile file(folder.filePath(QStringLiteral("editor.qml")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QStringLiteral(R"(
import QtQuick
import Quillet
Item {
    property string order: "%1"
    property var hidden: []
    property int moves: 0
    property string lastToggle
    CaptureToolbarEditor {
        objectName: "editor"
        width: parent.width
        height: implicitHeight
        order: parent.order
        hidden: parent.hidden
        onMoved: text => { parent.moves++; parent.order = text }
        onToggled: (id, shown) => {
            parent.lastToggle = id + (shown ? " shown" : " hidden")
            parent.hidden = shown ? parent.hidden.filter(other => other !== id) : parent.hidden.concat([id])
        }
    }
}
)")
                           .arg(QLatin1String(defaultOrder))
                           .toUtf8());
        file.close();
        view.setSource(QUrl::fromLocalFile(file.fileName()));
        view.resize(width, 140);
        view.show();
        ready = QTest::qWaitForWindowExposed(&view) && view.rootObject() && editor();
    }

    QQuickItem* root() { return view.rootObject(); }
    QQuickItem* editor() { return findBelow(root(), QStringLiteral("editor")); }
    QQuickItem* key(const char* id)
    {
        return findBelow(editor(), QStringLiteral("captureToolbarEditorKey_") + QLatin1String(id));
    }
    QString order() { return root()->property("order").toString(); }
    QPoint centre(QQuickItem* item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // Declared before view and so destroyed after it: the folder with editor.qml outlives the
    // engine that loaded it.
    QTemporaryDir folder;
    QQuickView view;
    bool ready = false;
};

} // namespace

TEST(ToolbarEditor, ANarrowPagePacksTheKeysCloserButNotBelowTheIconsPitch)
{
    // A width is 4 pixels of margin on each side plus 15 keys, so 8 + 15 * 30 = 458 gives exactly
    // pitch 30. At 700 the pitch stops at 36, and at 100 it stops at 19 although 15 such keys need
    // 8 + 285 = 293. The gap is part of the pitch: at 36 and 4 a key is 32 wide.
    struct Case {
        int width;
        double pitch;
        double gap;
    } cases[] = {{700, 36, 4}, {8 + 15 * 36, 36, 4}, {8 + 15 * 30, 30, 2}, {8 + 15 * 26, 26, 2}, {8 + 15 * 25, 25, 1},
        {100, 19, 1}};
    for (const Case& c : cases) {
        EditorView view(c.width);
        ASSERT_TRUE(view.ready);
        QQuickItem* editor = view.editor();
        EXPECT_EQ(editor->property("pitch").toDouble(), c.pitch) << c.width;
        EXPECT_EQ(editor->property("gap").toDouble(), c.gap) << c.width;
        EXPECT_EQ(view.key("ellipse")->width(), c.pitch - c.gap) << c.width;
        EXPECT_TRUE(QTest::qWaitFor([&] { return view.key("ellipse")->x() == 4 + c.pitch; }, 2000)) << c.width;
        EXPECT_EQ(editor->implicitHeight(), 92);
    }
}

TEST(ToolbarEditor, TheKeyboardWalksTheRowsTogglesAndMovesTheCurrentButton)
{
    EditorView view(700);
    ASSERT_TRUE(view.ready);
    QQuickItem* editor = view.editor();
    editor->forceActiveFocus();
    EXPECT_EQ(editor->property("current").toString(), QStringLiteral("rect"));
    // 14 presses lead from rect to copy, the 15th key; the other six must stay there and neither
    // wrap round nor enter the second row.
    for (int i = 0; i < 20; ++i)
        QTest::keyClick(&view.view, Qt::Key_Right);
    EXPECT_EQ(editor->property("current").toString(), QStringLiteral("copy"));
    QTest::keyClick(&view.view, Qt::Key_Down);
    EXPECT_EQ(editor->property("current").toString(), QStringLiteral("help"));
    // Down from index 14 landed on help, the second row's last key at index 11. Left goes to delay
    // at index 10, and Up keeps that index, which is pin in the first row, instead of returning to
    // the old 14.
    QTest::keyClick(&view.view, Qt::Key_Left);
    QTest::keyClick(&view.view, Qt::Key_Up);
    EXPECT_EQ(editor->property("current").toString(), QStringLiteral("pin"));

    QTest::keyClick(&view.view, Qt::Key_Space);
    EXPECT_EQ(view.root()->property("lastToggle").toString(), QStringLiteral("pin hidden"));
    QTest::keyClick(&view.view, Qt::Key_Return);
    EXPECT_EQ(view.root()->property("lastToggle").toString(), QStringLiteral("pin shown"));

    // With Ctrl the button itself moves and keeps its index: pin leaves index 10 of the first row
    // for index 10 of the second, between record and delay.
    QTest::keyClick(&view.view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(view.order(),
        QStringLiteral("rect,ellipse,arrow,pen,text,number,mosaic,undo,redo,round,hang,save,cancel,"
                       "copy|line,marker,spotlight,ocr,table,formula,translate,qr,long,record,pin,"
                       "delay,help"));
    EXPECT_EQ(editor->property("current").toString(), QStringLiteral("pin"));
}

TEST(ToolbarEditor, ADragLandsWhereThePointerIsAndEscapePutsItBack)
{
    EditorView view(700);
    ASSERT_TRUE(view.ready);
    QQuickItem* rect = view.key("rect");
    const QPointF rest = rect->position();
    const QPoint from = view.centre(rect);

    // Escape during the drag: nothing moves, nothing is reported.
    QTest::mousePress(&view.view, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(&view.view, from + QPoint(step * 10, step * 8));
    ASSERT_EQ(view.editor()->property("dragged").toString(), QStringLiteral("rect"));
    QTest::keyClick(&view.view, Qt::Key_Escape);
    // The mouse button is still down when Escape cancels, so this release must not count as a
    // drop.
    QTest::mouseRelease(&view.view, Qt::LeftButton, {}, from + QPoint(60, 48));
    EXPECT_EQ(view.root()->property("moves").toInt(), 0);
    EXPECT_EQ(view.order(), QLatin1String(defaultOrder));
    // The second drag presses at the same point, so the key has to be back there first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rect->position() == rest; }, 2000));

    // Below the middle of the gap and past the end of row 1: the key goes last there.
    QTest::mousePress(&view.view, Qt::LeftButton, {}, from);
    // y is 58, below 46, the middle of the editor's height of 92, so the drop belongs to the
    // second row. Its 12 keys end at about 4 + 12 * 36 = 436, which puts x 680 beyond the last
    // one.
    const QPoint to(680, 44 + 2 + 12);
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(&view.view, from + (to - from) * step / 8);
    QTest::mouseRelease(&view.view, Qt::LeftButton, {}, to);
    EXPECT_EQ(view.root()->property("moves").toInt(), 1);
    EXPECT_EQ(view.order(),
        QStringLiteral("ellipse,arrow,pen,text,number,mosaic,undo,redo,round,pin,hang,save,cancel,"
                       "copy|line,marker,spotlight,ocr,table,formula,translate,qr,long,record,"
                       "delay,help,rect"));
}

namespace {

// A key list made with the given properties; its rows as a flat list of texts.
QStringList keyRows(const QString& properties, const char* list)
{
    QQmlEngine engine;
    qx::uikit::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import Quillet\nCaptureKeyList { %1 }\n").arg(properties).toUtf8(),
        QUrl(QStringLiteral("qrc:/key-list-test.qml")));
    std::unique_ptr<QObject> made(component.isReady() ? component.create() : nullptr);
    // A QML error comes back as a list with one text, so the failed comparison in the test shows
    // the reason.
    if (!made)
        return {QStringLiteral("not made: ") + component.errorString()};
    return made->property(list).toStringList();
}

// Takes the place of %1 in keyRows, so a test can append more properties after a semicolon. Digits
// are index + 1: R is 1, A is 3, and the tool with no letter is 4, which is why 4 stands where the
// fixed line has L.
constexpr char annotationModel[] = R"(annot: ({
    "tools": ["R", "E", "A", "", "P", "M", "T", "N", "B", "G"].map((letter, index) => ({"letter": letter, "digit": index + 1})),
    "saveKeyText": "Ctrl+S", "saveDirect": true, "pinKeyText": "F3", "hangKeyText": "F4",
    "longKeyText": "Ctrl+L", "recordKeyText": "Ctrl+R"}))";

} // namespace

TEST(CaptureKeyList, WithoutAModelTheUsersKeysAreLeftOutAndTheToolLineIsTheFixedOne)
{
    const QStringList common = keyRows({}, "commonRows");
    EXPECT_EQ(common.size(), 28);
    EXPECT_EQ(common.value(0), QStringLiteral("1 E 3 L P M T N B G 或 1–9"));
    EXPECT_EQ(keyRows({}, "overlayRows").size(), 36);
    EXPECT_EQ(keyRows({}, "rows").size(), 28 + 36);
    EXPECT_EQ(
        keyRows(QStringLiteral("editor: true"), "commonRows").value(0), QStringLiteral("R E A L P M T N B G 或 1–9"));
    EXPECT_EQ(keyRows(QStringLiteral("editor: true"), "rows").size(), 28 + 18);
    EXPECT_EQ(keyRows({}, "pinRows").size(), 26);
}

TEST(CaptureKeyList, ALetterGivenToTheUsersKeyShowsItsToolsDigitAndTheModelsKeysJoinTheLists)
{
    const QString model = QLatin1String(annotationModel);
    const QStringList capture = keyRows(model + QStringLiteral("; hangable: true"), "commonRows");
    EXPECT_EQ(capture.value(0), QStringLiteral("1 E 3 4 P M T N B G 或 1–9"));
    // The lists are flat, key then description. The model adds three pairs after the 28 fixed
    // entries; without hangable the F4 pair drops out and 28 + 4 = 32 remain.
    EXPECT_EQ(capture.mid(28),
        (QStringList{QStringLiteral("Ctrl+S"), QStringLiteral("保存到设置的保存位置"), QStringLiteral("F3"),
            QStringLiteral("贴图"), QStringLiteral("F4"), QStringLiteral("挂到晾衣绳：挂在屏幕顶部，不改剪贴板")}));
    EXPECT_EQ(keyRows(model, "commonRows").size(), 32) << "no hang pair while the clothesline is off";
    EXPECT_EQ(keyRows(model + QStringLiteral("; editor: true"), "commonRows").value(0),
        QStringLiteral("R E A 4 P M T N B G 或 1–9"));
    const QStringList overlay = keyRows(model, "overlayRows");
    EXPECT_EQ(overlay.size(), 40);
    EXPECT_EQ(overlay.mid(32, 4),
        (QStringList{QStringLiteral("Ctrl+L"), QStringLiteral("长截图：选区里的内容一边滚动一边截"),
            QStringLiteral("Ctrl+R"), QStringLiteral("区域录屏：把选区里的操作录成 MP4 或 GIF")}));
    const QStringList pinEditor
        = keyRows(QStringLiteral("editor: true; pin: true; pinEditKey: \"E\"; pinEditFinishes: true"), "editorRows");
    EXPECT_EQ(pinEditor.mid(pinEditor.size() - 2),
        (QStringList{QStringLiteral("E"), QStringLiteral("贴图的编辑键：再按一次也是完成")}));
}
