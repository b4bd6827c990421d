// The toolbar drag check: the capture toolbar's layout on a real overlay over
// a drawn fixture, then the grip drag, its keys, the placement kept and reset,
// the style panel beside it, and the editor's one-row toolbar.
#include "capture/preview/preview_toolbar_drag.h"

#include "capture/annotation/annotation_model.h"
#include "capture/annotation/annotation_styles.h"
#include "capture/preview/preview_brush.h"
#include "capture/preview/preview_draw_speed.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_window.h"
#include "capture/settings/toolbar_buttons.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureSession;

// Logical size of the overlay. The selections and the far drags below are chosen against it, so
// changing it can change which side the toolbar takes.
const QSize screenSize(1120, 620);

// The three required properties have no defaults, so the window can only be made with all of them
// given at creation, as editorToolbar does.
const char editorQml[] = R"(import QtQuick
import QtQuick.Window
import Quillet
Window {
    id: host
    required property QtObject annotModel
    required property real ratio
    required property color background
    width: 1000
    height: 80
    color: background
    AnnotateToolbar { objectName: "previewEditorToolbar"; x: 12; y: 12; annot: host.annotModel; editor: true; dpr: host.ratio }
}
)";

// Walks up the visual parents and counts the item itself as inside. A null item or a null ancestor
// gives false, so a button that was not found simply fails its check.
bool inside(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (; item; item = item->parentItem())
        if (item == ancestor)
            return true;
    return false;
}

double xIn(const QQuickItem* item, const QQuickItem* ancestor)
{
    return item->mapToItem(ancestor, QPointF(0, 0)).x();
}

// Compares exactly. At a ratio of 1.5, 10 passes as pixel 15, while 10.5 would be pixel 15.75 and
// gives false.
bool onDevicePixel(double v, double dpr)
{
    return v == std::round(v * dpr) / dpr;
}

QImage toolbarPicture(double dpr, bool brush)
{
    QImage picture = OverlayFixture::picture(screenSize, dpr);
    picture.fill(QColor(248, 249, 251));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    QFont font(QGuiApplication::font().family());
    font.setPointSize(14);
    painter.setFont(font);
    painter.setPen(QColor(35, 40, 45));
    if (brush) {
        painter.drawText(QPointF(40, 55), QStringLiteral("截图画笔 · 实时防抖 / Stabilized freehand"));
    } else {
        painter.drawText(QPointF(40, 55), QStringLiteral("截图工具条 · 按住左侧三个圆点拖动 / Drag the three dots"));
        painter.drawText(QPointF(180, 190), QStringLiteral("移动工具条不会移动选区，也不会在图片上留下标注。"));
    }
    return picture;
}

// Drives one overlay through the layout and drag checks. It keeps references into the check and
// its fixture, so both must outlive it, and the three item pointers stay null until findParts has
// run on a made window. The checks are one long sequence: each starts from the toolbar, tool and
// selection the previous one left.
class ToolbarDrag {
public:
    explicit ToolbarDrag(ToolbarCheck& check)
        : c(check)
        , session(check.fixture.session)
        , screen(check.fixture.screen)
        , model(*check.fixture.session.annotation())
    {
    }

    // Begins the session and drags the rectangle (logical) through its pointer operations.
    void select(const QRectF& rect, bool fromRight)
    {
        // Rounds to physical pixels with halves going up; the far ends lose one because the last
        // pixel belongs to the selection. At 1.5, 160 to 920 logical becomes 240 to 1379, or 1140
        // pixels, which is 760 logical again.
        const auto at = [this](double v) { return int(std::floor(v * c.dpr + 0.5)); };
        const int left = at(rect.x()), right = at(rect.x() + rect.width()) - 1;
        const int top = at(rect.y()), bottom = at(rect.y() + rect.height()) - 1;
        // The drag always starts at the top, and its horizontal direction decides at which end the
        // toolbar's rows are lined up, which checkRows tests through rightEnds.
        const QPoint start(fromRight ? right : left, top);
        const QPoint end(fromRight ? left : right, bottom);
        session.begin({&screen}, {});
        session.pointerPressed(0, start, Qt::LeftButton);
        session.pointerMoved(0, end);
        session.pointerReleased(0, end, Qt::LeftButton);
    }

    // Looked up anew on each call, since buttons come and go with the settings changed in
    // layoutChecks.
    QQuickItem* find(const char* name) const { return c.fixture.item(QLatin1String(name)); }
    QPointF position() const { return QPointF(toolbar->x(), toolbar->y()); }
    QString side() const { return toolbar->property("side").toString(); }
    bool manuallyPlaced() const { return toolbar->property("manuallyPlaced").toBool(); }

    // The centre is taken before the press and every move is counted from it, because the grip
    // travels with the toolbar. A drag of 90 in 12 steps sends moves 7.5 apart; 1 step sends the
    // whole way in a single move. Moves carry no button of their own, only the held left one.
    void dragGrip(QPointF delta, int steps)
    {
        const QPointF centre = grip->mapToScene(QPointF(grip->width() / 2, grip->height() / 2));
        c.mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i)
            c.mouse(QEvent::MouseMove, centre + delta * i / steps, Qt::NoButton, Qt::LeftButton);
        c.mouse(QEvent::MouseButtonRelease, centre + delta, Qt::LeftButton, Qt::NoButton);
        settle(c.window, 4);
    }

    void click(QPointF point)
    {
        c.mouse(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
        c.mouse(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton);
        settle(c.window, 4);
    }

    // The flag above means that the rows sit over the selection, which puts the first row at the
    // bottom; rightEnds tells which ends must line up. Without a visible second row nothing else
    // can be measured, so it fails and returns.
    void checkRows(bool above, bool rightEnds)
    {
        QQuickItem* first = find("captureToolbarRow1");
        QQuickItem* second = find("captureToolbarRow2");
        if (!first || !second || !second->isVisible()) {
            log(QStringLiteral("FAIL: the overlay toolbar is not two rows"));
            c.ok = false;
            return;
        }
        // One device pixel in logical units, 0.67 at 1.5: edges rounded to pixels may differ by
        // less than that.
        const double tolerance = 1 / c.dpr;
        c.expect(second->width() < first->width(), QStringLiteral("rows: the second card is not the shorter one"));
        // A second card starting beyond 100 shows that it was really moved to the right end and is
        // not just nearly as wide as the first.
        if (rightEnds)
            c.expect(
                std::abs(first->x() + first->width() - second->x() - second->width()) < tolerance && second->x() > 100,
                QStringLiteral("rows: right edges not together after a drag to the right"));
        else
            c.expect(first->x() == 0 && second->x() == 0,
                QStringLiteral("rows: left edges not together after a drag to the left"));
        c.expect(onDevicePixel(second->mapToScene(QPointF(0, 0)).x(), c.dpr),
            QStringLiteral("rows: second card not on a device pixel"));
        c.expect(bar->height() == first->height() + second->height() + 4 && bar->width() == first->width(),
            QStringLiteral("rows: box is not both cards"));
        if (above)
            c.expect(first->y() == second->y() + second->height() + 4,
                QStringLiteral("rows: the common row is not next to the selection (above)"));
        else
            c.expect(second->y() == first->y() + first->height() + 4,
                QStringLiteral("rows: the common row is not next to the selection (below)"));
        c.expect(onDevicePixel(first->mapToScene(QPointF(0, 0)).y(), c.dpr),
            QStringLiteral("rows: first card not on a device pixel"));
    }

    // Must succeed before the checks run, as they use the three pointers without testing them.
    bool findParts()
    {
        toolbar = find("captureToolbar");
        bar = find("captureToolbarBar");
        grip = find("captureToolbarGrip");
        return toolbar && bar && grip;
    }

    void layoutChecks();
    // False when the check must end at once with a failed result.
    bool dragChecks(bool dark);

    ToolbarCheck& c;
    CaptureSession& session;
    capture::CaptureScreen& screen;
    capture::AnnotationModel& model;
    QQuickItem* toolbar = nullptr;
    QQuickItem* bar = nullptr;
    QQuickItem* grip = nullptr;

private:
    bool editorToolbar(bool dark);
};

// Changes the settings step by step, lets the window settle, measures, and puts the settings back,
// so that dragChecks meets the default toolbar. Widths taken before a change are the yardstick for
// both the shrinking and the return.
void ToolbarDrag::layoutChecks()
{
    c.shot(QStringLiteral("toolbar-before"));
    const double tolerance = 1 / c.dpr;
    if (QQuickItem* first = find("captureToolbarRow1")) {
        const double w0 = first->width();
        QQuickItem* hang = find("captureToolbarHang");
        c.expect(hang && hang->isVisible(), QStringLiteral("the 挂到晾衣绳 button is missing with the line on"));
        // The lookup itself must come back empty with the line off, and the row must close up by
        // more than 20 for the button's room to be gone too.
        session.setLineAvailable(false);
        settle(c.window, 4);
        c.expect(!find("captureToolbarHang") && first->width() < w0 - 20,
            QStringLiteral("the 挂到晾衣绳 button or its room stayed with the line off"));
        session.setLineAvailable(true);
        settle(c.window, 4);
        c.expect(find("captureToolbarHang") && std::abs(first->width() - w0) < tolerance,
            QStringLiteral("the 挂到晾衣绳 button did not come back with the line"));
    }
    QQuickItem* second = find("captureToolbarRow2");
    QQuickItem* help = find("captureToolbarHelp");
    c.expect(help && second && inside(help, second) && help->isVisible(),
        QStringLiteral("the screenshot toolbar help button is missing"));
    if (help && second) {
        const double w2 = second->width();
        bar->setProperty("keysOpen", true);
        settle(c.window, 4);
        c.expect(bar->property("keysOpen").toBool(), QStringLiteral("the full key list did not open"));
        c.shot(QStringLiteral("toolbar-keys"));
        // The button is hidden while its list is open, because the list has to close with it.
        session.setHiddenButtons({QStringLiteral("help")});
        settle(c.window, 4);
        c.expect(!find("captureToolbarHelp") && !bar->property("keysOpen").toBool(),
            QStringLiteral("hiding help left its button or list visible"));
        c.expect(second->width() < w2 - 30, QStringLiteral("hiding help kept its separator or space"));
        c.shot(QStringLiteral("toolbar-help-hidden"));
        session.setHiddenButtons({});
        settle(c.window, 4);
        c.expect(find("captureToolbarHelp") && std::abs(second->width() - w2) < tolerance,
            QStringLiteral("restoring help did not restore the toolbar width"));
        QQuickItem* first = find("captureToolbarRow1");
        const double w1 = first ? first->width() : 0;
        // Without a bar in the string only the first row is given, and the buttons it does not
        // name are expected to remain in the second. Help moves up and four tools are left off, so
        // the second row must be over 100 narrower.
        session.setToolbarRows(QStringLiteral("copy,help,long,undo"));
        session.setHiddenButtons(
            {QStringLiteral("rect"), QStringLiteral("ellipse"), QStringLiteral("arrow"), QStringLiteral("spotlight")});
        settle(c.window, 4);
        help = find("captureToolbarHelp");
        c.expect(help && inside(help, first) && !inside(help, second) && second->isVisible(),
            QStringLiteral("a button moved to the first row is not there"));
        c.expect(second->width() < w2 - 100,
            QStringLiteral("buttons moved away or left off still take their room in the second row"));
        c.shot(QStringLiteral("toolbar-ordered"));
        const ToolbarRows own = defaultToolbarRows();
        // Every button in one row is wider than this screen: the row goes on in a second card.
        session.setToolbarRows((own[0] + own[1]).join(QLatin1Char(',')) + QLatin1Char('|'));
        session.setHiddenButtons({});
        settle(c.window, 4);
        // Only left and right are tested, since the cards wrap for width; a device pixel of
        // overhang is allowed for rounding.
        const auto onScreen = [&](const QQuickItem* card) {
            const QRectF r = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
            return r.left() >= -tolerance && r.right() <= screenSize.width() + tolerance;
        };
        c.expect(first && second->isVisible() && onScreen(first) && onScreen(second)
                && bar->height() == first->height() + second->height() + 4,
            QStringLiteral("one row wider than the screen does not go on in a second card inside it"));
        c.shot(QStringLiteral("toolbar-one-row"));
        // With the buttons of the second row left off, the one row fits and no second card shows.
        session.setHiddenButtons(own[1]);
        settle(c.window, 4);
        c.expect(!second->isVisible() && first && bar->height() == first->height(),
            QStringLiteral("an empty second row still shows"));
        // An empty string brings back the default order, which the width measured before the rows
        // were changed confirms.
        session.setToolbarRows(QString());
        session.setHiddenButtons({});
        settle(c.window, 4);
        c.expect(second->isVisible() && first && std::abs(first->width() - w1) < tolerance,
            QStringLiteral("the toolbar's own order did not come back"));
    }
    // A selection too tall for the rows below it has them inside, ordered as above it.
    checkRows(side() != QLatin1String("below"), true);
}

// Goes through one continuous run of drags, clicks and keys. Positions p0 to p4 are taken before
// the steps they judge, and the selection and the empty annotation list serve as proof that the
// toolbar took the input and the canvas did not. False comes back when the select button is
// missing or the editor window cannot be made.
bool ToolbarDrag::dragChecks(bool dark)
{
    const QRect selectedBefore = screen.selection();
    const auto unchanged = [&] { return screen.selection() == selectedBefore && model.document().items.isEmpty(); };
    const double tolerance = 1 / c.dpr;

    const QPointF p0 = position();
    const QString s0 = side();
    // The fault sends the drag down instead of up, which the check of both axes must catch.
    dragGrip(faultWanted("toolbar-drag-down") ? QPointF(90, 90) : QPointF(90, -90), 12);
    c.expect(manuallyPlaced(), QStringLiteral("grip drag did not move the toolbar"));
    c.expect(position().x() > p0.x() + 30 && position().y() < p0.y() - 30,
        QStringLiteral("toolbar did not follow both drag axes"));
    c.expect(unchanged(), QStringLiteral("drag reached the selection or annotation canvas"));
    c.expect(side() == s0, QStringLiteral("drag flipped the toolbar rows"));

    const QPointF p1 = position();
    // A mouse can deliver the whole way in one event, so a single step has to move the toolbar
    // just as twelve do. The limits of 30 and 10 lie below the 40 and 20 dragged.
    dragGrip(QPointF(-40, 20), 1);
    c.expect(position().x() < p1.x() - 30 && position().y() > p1.y() + 10,
        QStringLiteral("a drag delivered as one move did not reposition the toolbar"));
    c.shot(QStringLiteral("toolbar-moved"));

    const QPointF p2 = position();
    QQuickItem* selectButton = find("captureToolbarSelect");
    c.expect(selectButton && selectButton->property("current").toBool(),
        QStringLiteral("the select button is not on while no tool is"));
    if (!selectButton)
        return false;
    const QPointF centre = selectButton->mapToScene(QPointF(selectButton->width() / 2, selectButton->height() / 2));
    // A point 20 past the select button's right edge is on its neighbour, which the next check
    // takes to be tool 0. Both points are fixed now and used again later, which works because the
    // toolbar is required to stay at p2.
    const QPointF next = selectButton->mapToScene(QPointF(selectButton->width() + 20, selectButton->height() / 2));
    click(next);
    c.expect(
        model.tool() == 0 && model.panelVisible(), QStringLiteral("annotation button stopped working after a drag"));
    c.expect(
        !selectButton->property("current").toBool(), QStringLiteral("the select button stayed on with a tool chosen"));
    c.expect(position() == p2, QStringLiteral("opening the style panel moved the toolbar"));
    click(centre);
    c.expect(model.tool() == -1 && selectButton->property("current").toBool(),
        QStringLiteral("the select button did not leave the tool"));
    c.expect(position() == p2, QStringLiteral("leaving the tool moved the toolbar"));
    c.shot(QStringLiteral("toolbar-select"));
    click(next);
    c.expect(model.tool() == 0 && model.panelVisible(), QStringLiteral("the tool did not come back after select"));
    c.shot(QStringLiteral("toolbar-with-style"));
    QQuickItem* panel = find("captureStylePanel");
    // The rectangle's panel (colours, widths, lines, corners, fills) is wider
    // than the toolbar here, so only its right end is held to the toolbar's.
    c.expect(
        panel && panel->isVisible() && std::abs(xIn(panel, toolbar) + panel->width() - toolbar->width()) < tolerance,
        QStringLiteral("the style panel is not at the toolbar's right end after a drag to the right"));

    grip->forceActiveFocus();
    const QPointF p3 = position();
    // Sent straight to the window, which passes it to the focused grip; the events that follow are
    // run before the caller reads the result.
    const auto press = [this](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), false, 1);
        QCoreApplication::sendEvent(c.window, &event);
        QCoreApplication::processEvents();
    };
    // Shift with an arrow moves the toolbar by 10: from y 200 it goes to 190, and 190 - 200 + 10
    // is 0.
    press(Qt::Key_Up, Qt::ShiftModifier);
    c.expect(std::abs(position().y() - p3.y() + 10) <= tolerance && screen.selection() == selectedBefore,
        QStringLiteral("focused grip arrow keys moved the selection instead of the toolbar"));
    press(Qt::Key_H, {});
    c.expect(session.toolbarHidden(), QStringLiteral("focused grip swallowed the toolbar shortcut"));
    // This second press checks the focus as much as the shortcut: the grip was hidden with the
    // toolbar, and the key must still arrive.
    press(Qt::Key_H, {});
    c.expect(!session.toolbarHidden(), QStringLiteral("hiding the focused grip lost keyboard focus"));

    // Further than the 1120 by 620 screen in both directions, so the toolbar must stop at the
    // corner wherever it started.
    dragGrip(QPointF(-2000, -2000), 12);
    c.expect(position() == QPointF(0, 0), QStringLiteral("top-left screen bounds failed"));
    dragGrip(QPointF(3000, 2000), 12);
    c.expect(position().x() >= 0 && position().y() >= 0
            && position().x() + toolbar->width() <= screenSize.width() + tolerance
            && position().y() + toolbar->height() <= screenSize.height() + tolerance,
        QStringLiteral("toolbar or style row left the screen"));
    c.expect(unchanged(), QStringLiteral("edge drag changed the screenshot"));
    c.shot(QStringLiteral("toolbar-edge"));

    // Leaves the tool before the arrow key, which is meant for the selection now. After that key
    // the selection may differ from selectedBefore, so unchanged is of no more use.
    model.setTool(-1);
    const QPointF p4 = position();
    session.keyPressed(Qt::Key_Left, 0, false);
    settle(c.window, 4);
    c.expect(position() == p4, QStringLiteral("adjusting the selection lost manual placement"));
    session.keyPressed(Qt::Key_H, 0, false);
    session.keyPressed(Qt::Key_H, 0, false);
    c.expect(position() == p4, QStringLiteral("hiding the toolbar lost manual placement"));

    // Ends at 600 of 620, so the rows find no room below and must go above. The fresh selection
    // also has to drop the manual placement that survived the keys.
    select(QRectF(160, 450, 760, 150), false);
    settle(c.window, 4);
    c.expect(!manuallyPlaced(), QStringLiteral("new selection did not reset automatic placement"));
    c.expect(side() == QLatin1String("above"), QStringLiteral("bottom selection did not place the toolbar above"));
    dragGrip(QPointF(40, -70), 12);
    c.expect(
        manuallyPlaced() && side() == QLatin1String("above"), QStringLiteral("dragging above the selection failed"));
    checkRows(true, true);
    c.shot(QStringLiteral("toolbar-above"));

    // Dragged from right to left, with 260 free below its end at 360: the rows go below and line
    // up at the left.
    select(QRectF(40, 130, 420, 230), true);
    settle(c.window, 4);
    checkRows(false, false);
    model.setTool(0);
    settle(c.window, 4);
    panel = find("captureStylePanel");
    c.expect(panel && panel->isVisible() && xIn(panel, toolbar) <= 4,
        QStringLiteral("the style panel is not at the toolbar's left end after a drag to the left"));
    c.shot(QStringLiteral("toolbar-leftward"));

    model.setTool(-1);
    // The pointer moves to 1000,500, outside the selection, before the toolbar is hidden and shown
    // again. The rows must still line up by the selecting drag and not by where the pointer is
    // now.
    session.pointerMoved(0, QPoint(int(std::lround(1000 * c.dpr)), int(std::lround(500 * c.dpr))));
    session.keyPressed(Qt::Key_H, 0, false);
    session.keyPressed(Qt::Key_H, 0, false);
    settle(c.window, 4);
    checkRows(false, false);
    return editorToolbar(dark);
}

// Shows the same annotation model in the toolbar's editor form, in a window of its own. False only
// when that window cannot be made; failed checks go into the shared flag.
bool ToolbarDrag::editorToolbar(bool dark)
{
    QQmlComponent component(&c.fixture.engine);
    component.setData(editorQml, QUrl(QStringLiteral("qrc:/toolbar-editor-check.qml")));
    QObject* object = component.isReady()
        ? component.createWithInitialProperties(
            {{QStringLiteral("annotModel"), QVariant::fromValue(&model)}, {QStringLiteral("ratio"), c.dpr},
                {QStringLiteral("background"), dark ? QColor(32, 32, 32) : QColor(243, 243, 243)}})
        : nullptr;
    // A created object that is no window leaves this pointer null while object is not, which is
    // why the failing branch deletes object itself.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(object));
    if (!window) {
        log(component.errorString());
        delete object;
        return false;
    }
    showOffScreen(window.get());
    settle(window.get(), 4);
    QQuickItem* editorBar = findItem(window->contentItem(), QStringLiteral("previewEditorToolbar"));
    QQuickItem* second = editorBar ? findItem(editorBar, QStringLiteral("captureToolbarRow2")) : nullptr;
    c.expect(!(second && second->isVisible()), QStringLiteral("the editor toolbar has a second row"));
    c.expect(editorBar && editorBar->height() == 44, QStringLiteral("the editor toolbar is not one 44 px card"));
    // The picture comes first in the expression, so it is saved even after an earlier failure.
    c.ok = saveShot(window.get(), c.output.filePath(QStringLiteral("toolbar-editor.png"))) && c.ok;
    return true;
}

// Leaves the overlay on the screen for a person, tracing the real mouse,
// until the capture ends or the time is up.
int runInteractive(ToolbarCheck& check, bool brush)
{
    QQuickItem* grip = check.fixture.item(QStringLiteral("captureToolbarGrip"));
    QQuickItem* toolbar = check.fixture.item(QStringLiteral("captureToolbar"));
    PointerTrace trace([grip, toolbar](QMouseEvent* event) {
        const QPointF at = grip->mapToScene(QPointF(0, 0));
        log(QStringLiteral("native mouse %1: %2,%3; grip %4,%5 %6x%7; toolbar %8,%9")
                .arg(int(event->type()))
                .arg(event->position().x())
                .arg(event->position().y())
                .arg(at.x())
                .arg(at.y())
                .arg(grip->width())
                .arg(grip->height())
                .arg(toolbar->x())
                .arg(toolbar->y()));
    });
    check.window->installEventFilter(&trace);
    QEventLoop loop;
    // The loop ends with whichever comes first, the session's finished signal or the timer, 45
    // seconds for the brush and 180 otherwise.
    QObject::connect(&check.fixture.session, &CaptureSession::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(brush ? 45000 : 180000, &loop, &QEventLoop::quit);
    loop.exec();
    // The filter lives in this function's own frame, so the window must let go of it before the
    // function returns.
    check.window->removeEventFilter(&trace);
    if (brush) {
        capture::AnnotationModel& model = *check.fixture.session.annotation();
        const qsizetype items = model.document().items.size();
        check.expect(items > 1, QStringLiteral("native mouse input did not create two strokes"));
        check.ok = savePicture(model.flatten(), check.output.filePath(QStringLiteral("brush-native-export.png")))
            && check.ok;
        log(QStringLiteral("native mouse brush objects: %1").arg(items));
    }
    check.shot(brush ? QStringLiteral("brush-native") : QStringLiteral("toolbar-after"));
    return finish(check.window, check.ok);
}

} // namespace

// Silent on success, and ok never goes back to true here, so one failure marks the whole run.
void ToolbarCheck::expect(bool condition, const QString& message)
{
    if (condition)
        return;
    log(QStringLiteral("FAIL: ") + message);
    ok = false;
}

void ToolbarCheck::shot(const QString& name)
{
    settle(window, 4);
    ok = saveShot(window, output.filePath(name + QStringLiteral(".png"))) && ok;
}

void ToolbarCheck::mouse(QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    mouseAt(window, type, point, button, buttons);
}

// Prepares the fixture in a fixed order and then branches on the arguments: speed measurement
// first, then, after the layout checks, a person at the mouse, the brush strokes, or the full drag
// checks. Each branch ends the run with its own result.
int runToolbarDrag(const QStringList& arguments)
{
    const bool arrowPerformance = arguments.contains(QLatin1String("--arrow-performance"));
    const bool brushPerformance = arguments.contains(QLatin1String("--brush-performance"));
    const bool brush = arguments.contains(QLatin1String("--brush")) || brushPerformance;
    const bool performance = arrowPerformance || brushPerformance;
    const bool interactive = arguments.contains(QLatin1String("--interactive"));
    const QDir output(valueAfter(arguments, QStringLiteral("--preview-capture-tools")));
    QDir().mkpath(output.path());
    QTranslator translator;
    loadLanguage(arguments, translator);

    const double dpr = OverlayFixture::primaryDpr();
    OverlayFixture fixture;
    // Screen, picture and line are set before select begins the session over this screen, and the
    // selection is made before the window, so the overlay opens with something selected and its
    // toolbar can be found.
    fixture.screen.place(QRect(QPoint(0, 0), OverlayFixture::picture(screenSize, dpr).size()), dpr, screenSize);
    fixture.screen.setImage(toolbarPicture(dpr, brush));
    fixture.session.setLineAvailable(true);
    // The window is still null and is filled in below; until then no method that settles, sends
    // events or takes pictures may run.
    ToolbarCheck check{fixture, nullptr, output, dpr};
    ToolbarDrag drag(check);
    drag.select(QRectF(160, 130, 760, brush || performance ? 370 : 230), false);

    QQuickWindow* window = fixture.createWindow();
    if (!window)
        return 3;
    check.window = window;
    window->resize(screenSize);
    window->setTitle(brush ? QStringLiteral("Quillet brush test") : QStringLiteral("Quillet toolbar drag test"));
    window->setFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    if (interactive || performance) {
        window->setPosition(40, 40);
        window->show();
    } else {
        showOffScreen(window);
    }
    settle(window, 4);
    if (!drag.findParts())
        return finish(window, false);

    if (brush) {
        capture::AnnotationModel& model = drag.model;
        const QList<capture::annot::ToolInfo>& tools = capture::annot::tools();
        // A tool's number is its place in this list, so the pen is searched by kind rather than
        // written as a fixed index.
        for (int i = 0; i < tools.size(); ++i)
            if (tools[i].kind == capture::annot::Kind::Pen)
                model.setTool(i);
        model.setPanel({{QStringLiteral("color"), QStringLiteral("#8E24AA")}, {QStringLiteral("width"), 4}});
    }
    if (performance) {
        // Each event is delivered as it is; the measuring loop decides when events run.
        const OverlayMouse sendPointer
            = [window](QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons held) {
                  const QPointF global = window->mapToGlobal(point.toPoint());
                  QMouseEvent event(type, point, point, global, button, held, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
                  QCoreApplication::sendEvent(window, &event);
              };
        return arrowPerformance ? runArrowPerformance(window, drag.session, output.path(), sendPointer)
                                : runBrushPerformance(window, drag.session, output.path(), sendPointer,
                                    arguments.contains(QLatin1String("--busy")));
    }
    drag.layoutChecks();
    if (interactive)
        return runInteractive(check, brush);
    if (brush)
        return runBrushStrokes(check);
    // Without the select button or the editor's toolbar the check ends at once.
    if (!drag.dragChecks(arguments.contains(QLatin1String("--dark"))))
        return finish(window, false);
    log(QStringLiteral("toolbar drag checks: %1").arg(check.ok ? QStringLiteral("passed") : QStringLiteral("failed")));
    return finish(window, check.ok);
}

} // namespace qx::captureplugin::preview
