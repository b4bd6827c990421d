// The edit window checks: the editor window over a fixture picture (with the
// hollow-arrow toggle), and the editor wrapped around pins of four places
// and sizes.
#include "capture/preview/preview_edit_window.h"

#include "capture/annotation/annotation_styles.h"
#include "capture/pins/capture_editor.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"
#include "capture/shell/app_icon.h"
#include "capture/uikit/quillet_module.h"
#include "capture/uikit/window_frame.h"

#include <QtCore/QDir>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>
#include <QtGui/QPainter>
#include <QtGui/QPointingDevice>
#include <QtGui/QScreen>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureEditor;

int roundAway(double v)
{
    return capture::annot::roundHalfAway(v);
}

QString passedText(bool passed)
{
    return passed ? QStringLiteral("passed") : QStringLiteral("failed");
}

// The table may hold a kind in more than one row; `last` picks the final one and otherwise the
// first is taken. Returns -1 when the kind is absent.
int toolIndex(capture::annot::Kind kind, bool last)
{
    const QList<capture::annot::ToolInfo>& table = capture::annot::tools();
    int found = -1;
    for (int i = 0; i < table.size(); ++i) {
        if (table[i].kind != kind)
            continue;
        found = i;
        if (!last)
            break;
    }
    return found;
}

void drawCaption(QImage& image, const QString& text, int pixelSize, QPoint baseline)
{
    // The painter lives until the function returns. Qt allows one active painter per image, so no
    // other may be open on this image during the call.
    QPainter painter(&image);
    QFont font = QGuiApplication::font();
    // A size in pixels keeps the caption the same height whatever the screen's DPI.
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(QColor(35, 40, 45));
    painter.drawText(baseline, text);
}

QImage editWindowPicture()
{
    QImage image(720, 420, QImage::Format_RGB32);
    image.fill(QColor(248, 249, 251));
    // Drawn before this function opens its own painter on the image.
    drawCaption(image, QStringLiteral("贴图编辑 · 界面风格预览"), 22, QPoint(32, 52));
    QPainter painter(&image);
    painter.fillRect(QRect(32, 90, 300, 180), QColor(79, 157, 255));
    painter.fillRect(QRect(360, 90, 300, 180), QColor(63, 191, 127));
    return image;
}

QImage pinPicture(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends this painter before drawCaption opens another on the same image.
        QPainter painter(&image);
        painter.setPen(QColor(120, 128, 138));
        // An outline drawn with a one-pixel pen reaches one pixel past the given width and height,
        // so w - 1 and h - 1 put it on the outermost pixels, where a cropped or shifted pin would
        // show.
        painter.drawRect(QRect(0, 0, w - 1, h - 1));
        // Two equal blocks with 20 pixels at either side and between them. At 300 by 200 they
        // cover x 20 to 140 and 160 to 280, each 124 high; a picture must be more than 60 wide and
        // 76 high for them to appear.
        painter.fillRect(QRect(20, 56, w / 2 - 30, h - 76), QColor(79, 157, 255));
        painter.fillRect(QRect(w / 2 + 10, 56, w / 2 - 30, h - 76), QColor(63, 191, 127));
    }
    drawCaption(image, QStringLiteral("贴图上直接编辑"), 20, QPoint(20, 36));
    return image;
}

// The title bar's icon with its fallbacks dropped: none unless the host's
// folder holds one.
class HostFolderIconOnly : public AppIcon {
public:
    // The folder is looked up once, here. requestImage then only reads a constant, which matters
    // because the QML engine may call it from a loading thread.
    explicit HostFolderIconOnly(const QString& hostFolder)
        : AppIcon(hostFolder)
        , inFolder_(!iconFile(hostFolder).isEmpty())
    {
    }
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override
    {
        if (inFolder_)
            return AppIcon::requestImage(id, size, requestedSize);
        // An empty size with a null image makes the engine treat the icon as failed to load,
        // rather than as an icon of some size.
        if (size)
            *size = QSize();
        return {};
    }

private:
    const bool inFolder_;
};

// The editor's window made from the module as the application makes it.
struct EditSetup {
    // Declared before the editor and the frame, so it is destroyed after them.
    QQmlEngine engine;
    CaptureEditor editor;
    WindowFrame frame{true};
    QQuickWindow* window = nullptr;

    // Builds the window in a fixed order: engine, icon provider, component, then the links from
    // frame and editor to the window. Call it once, with the editor's callbacks already set; on
    // false `window` stays null and nothing else here may be used.
    bool create(const QStringList& arguments)
    {
        uikit::prepareEngine(engine);
        const QString hostFolder
            = valueAfter(arguments, QStringLiteral("--app-dir"), QString::fromLocal8Bit(qgetenv("QX_APP_DIR")));
        // The engine takes ownership of the provider. It is registered before the component is
        // made, so the first icon request already finds it.
        engine.addImageProvider(QStringLiteral("quilleticon"),
            faultWanted("edit-window-no-icon-fallback") ? new HostFolderIconOnly(hostFolder) : new AppIcon(hostFolder));
        QQmlComponent component(&engine);
        component.setData("import Quillet\nEditWindow {}\n", QUrl(QStringLiteral("qrc:/quillet/edit-window.qml")));
        // A component that is not ready must not be asked for an object (Qt 6.4 crashes there).
        QObject* made = !component.isReady()
            ? nullptr
            : component.createWithInitialProperties({{QStringLiteral("editor"), QVariant::fromValue(&editor)},
                {QStringLiteral("frame"), QVariant::fromValue(&frame)}});
        // Null both when nothing was made and when the root object is not a window; in the second
        // case the object is deleted below, and deleting null does nothing.
        window = qobject_cast<QQuickWindow*>(made);
        if (!window) {
            log(component.errorString());
            delete made;
            return false;
        }
        frame.attach(window);
        editor.setWindow(window);
        return true;
    }

    void settleOpened()
    {
        // Opening a picture normally shows the window through the showWindow callback. This covers
        // an opening that failed, so that a picture of the window can still be taken.
        if (!window->isVisible())
            showOffScreen(window);
        settle(window, 4);
        // Turns events for a fixed time, for changes that come by timer or animation and are not
        // finished after a few frames.
        pump(400);
        settle(window, 2);
    }
};

QQuickItem* findKeyRows(QQuickItem* item)
{
    if (!item)
        return nullptr;
    // Recognises the item by its declared property, not by object name. The search goes depth
    // first through visual children, so the first match in that order wins.
    if (item->metaObject()->indexOfProperty("keyRows") >= 0)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findKeyRows(child))
            return found;
    return nullptr;
}

QStringList keyRowsOf(QQuickWindow* window)
{
    QQuickItem* item = findKeyRows(window->contentItem());
    if (!item)
        return {};
    QVariant value = item->property("keyRows");
    // A QML `var` property holding an array arrives wrapped in a QJSValue, from which toStringList
    // would give an empty list; it has to be unwrapped first.
    if (value.canConvert<QJSValue>())
        value = value.value<QJSValue>().toVariant();
    return value.toStringList();
}

// The size and zoom are shown at the strip's right end, inside the window and
// clear of the style row.
bool statusClearOfStyleRow(QQuickWindow* window)
{
    // A missing or hidden style row is a failure, so a tool that shows one must be chosen before
    // this is called.
    QQuickItem* panel = findItem(window->contentItem(), QStringLiteral("editStylePanel"));
    if (!panel || !panel->isVisible())
        return false;
    const QRectF row = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    const QRectF inside(0, 0, window->width(), window->height());
    for (const char* name : {"editSizeText", "editZoomButton"}) {
        QQuickItem* item = findItem(window->contentItem(), QLatin1String(name));
        if (!item || !item->isVisible())
            return false;
        const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        // Touching edges are accepted on both counts: QRectF does not treat a shared edge as an
        // intersection, and it does count points on its border as inside.
        if (place.intersects(row) || !inside.contains(place))
            return false;
    }
    return true;
}

// The hollow-arrow toggle of the arrow tool's style row, worked with the pointer.
bool hollowArrowCheck(EditSetup& setup, bool english)
{
    capture::AnnotationModel* model = setup.editor.model();
    model->setTool(toolIndex(capture::annot::Kind::Arrow, false));
    settle(setup.window, 2);
    QQuickItem* toggle = findItem(setup.window->contentItem(), QStringLiteral("hollowArrowButton"));
    // The state before the click: the toggle must start unchecked, or the click below would prove
    // nothing, and its label must match the language loaded.
    bool ok = toggle && toggle->isVisible() && !toggle->property("checked").toBool()
        && toggle->property("words").toString() == (english ? QStringLiteral("Outline") : QStringLiteral("空心"));
    if (toggle) {
        const QPointF centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
        const QPointF global = setup.window->mapToGlobal(centre);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // `buttons` tells what is held after the event, so it is the left button for the press
            // and none for the release.
            QMouseEvent event(type, centre, centre, global, Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier,
                QPointingDevice::primaryPointingDevice());
            QCoreApplication::sendEvent(setup.window, &event);
        }
        pump(20);
        const QRectF bounds = toggle->mapRectToScene(toggle->boundingRect());
        // Checks the toggle's bounds after the click, when its new state may have changed its
        // size; the whole of it must still lie inside the window.
        ok = ok && toggle->property("checked").toBool()
            && QRectF(0, 0, setup.window->width(), setup.window->height()).contains(bounds);
    }
    // Changes only the width, after the toggle was clicked. The arrow drawn next must still be
    // hollow, so this also shows that the width does not reset the head.
    model->setPanel({{QStringLiteral("width"), 22}});
    // Picture pixels: a level line across both coloured blocks of the 720 by 420 picture, well
    // inside its edges.
    model->pressed(QPoint(110, 180), 0);
    model->pointerDrag(QPoint(620, 180), 0);
    model->released(QPoint(620, 180));
    const capture::annot::Document document = model->document();
    // Exactly one item, so neither the click on the toggle nor the drag may have left anything
    // else on the picture.
    ok = ok && document.items.size() == 1 && document.items[0].style.hollowArrow;
    settle(setup.window, 2);
    log(QStringLiteral("edit window hollow arrow: %1").arg(passedText(ok)));
    const bool clear = statusClearOfStyleRow(setup.window);
    log(QStringLiteral("edit window status beside the style row: %1").arg(passedText(clear)));
    ok = ok && clear;
    return ok;
}

} // namespace

int runEditWindow(const QStringList& arguments)
{
    const QString folder = valueAfter(arguments, QStringLiteral("--preview-capture-tools"));
    QDir().mkpath(folder);
    QTranslator translator;
    // Loaded before the window is made, so its texts are translated from the start; the translator
    // is declared before the setup and so outlives it.
    loadLanguage(arguments, translator);
    const bool english = arguments.contains(QLatin1String("--english"));

    EditSetup setup;
    CaptureEditor::Callbacks hooks;
    hooks.showWindow = [](QQuickWindow* window) { showOffScreen(window); };
    hooks.clientRect = [](QQuickWindow* window) {
        // Qt gives window geometry in logical units while the editor gets device pixels here: 640
        // wide at a ratio of 1.5 is 960.
        const double r = window->devicePixelRatio();
        return QRect(roundAway(window->x() * r), roundAway(window->y() * r), roundAway(window->width() * r),
            roundAway(window->height() * r));
    };
    setup.editor.setCallbacks(std::move(hooks));
    if (!setup.create(arguments))
        return 3;

    bool passed = setup.editor.openPicture(editWindowPicture(), QString());
    // The run goes on after a failed opening, so a picture of the window is still saved; the
    // result stays failed.
    if (!passed)
        log(QStringLiteral("edit window: the picture did not open"));
    setup.settleOpened();
    if (passed && arguments.contains(QLatin1String("--hollow-arrow")))
        passed = hollowArrowCheck(setup, english);

    const bool saved = saveShot(setup.window, QDir(folder).filePath(QStringLiteral("edit-window.png")));
    passed = passed && saved;
    log(QStringLiteral("edit window: %1").arg(passedText(passed)));
    setup.editor.close();
    return finish(setup.window, passed);
}

int runEditPin(const QStringList& arguments)
{
    const QString folder = valueAfter(arguments, QStringLiteral("--preview-capture-tools"));
    QDir().mkpath(folder);

    EditSetup setup;
    // The place the editor last asked for. It starts far from any screen, so the geometry check
    // fails if the editor never asks to be moved.
    QPoint requested(-100000, -100000);
    CaptureEditor::Callbacks hooks;
    hooks.showWindow = [](QQuickWindow* window) { showOffScreen(window); };
    hooks.clientRect = [&requested](QQuickWindow* window) {
        const double r = window->devicePixelRatio();
        // The real window stays off screen. The editor is told that it stands where it asked to
        // be, so its placement can be checked without showing anything to the user.
        return QRect(requested, QSize(roundAway(window->width() * r), roundAway(window->height() * r)));
    };
    hooks.moveClientTo = [&requested](QQuickWindow*, QPoint point) { requested = point; };
    hooks.setPinLook = [&setup](QQuickWindow*, bool on) { setup.frame.setFixedSize(on); };
    // A property Qt's platform code reads when it shows a window: the menu appears without taking
    // the activation.
    hooks.prepareMenu = [](QWindow* menu) { menu->setProperty("_q_showWithoutActivating", true); };
    setup.editor.setCallbacks(std::move(hooks));
    if (!setup.create(arguments))
        return 3;

    QScreen* screen = QGuiApplication::primaryScreen();
    const double screenRatio = screen->devicePixelRatio();
    const QRect available = screen->availableGeometry();
    // Pin rectangles are in device pixels, so the logical work area is scaled to match: 1280 wide
    // at 1.5 becomes 1920.
    const QRect work(roundAway(available.x() * screenRatio), roundAway(available.y() * screenRatio),
        roundAway(available.width() * screenRatio), roundAway(available.height() * screenRatio));
    const int rectangleTool = toolIndex(capture::annot::Kind::Rect, true);
    bool passed = true;

    // Opens one pin, checks it, saves its picture and closes it again. A failure only clears
    // `passed`, so the remaining cases still run and log; the same window and callbacks serve them
    // all.
    const auto openCase = [&](const QString& name, const QRect& pin, bool below) {
        CaptureEditor::PinEdit edit;
        edit.picture = pinPicture(pin.size());
        edit.rect = pin;
        // At zoom 1 one picture pixel covers one screen pixel, so the picture is made exactly as
        // large as the pin.
        edit.zoom = 1.0;
        edit.alive = [] { return true; };
        if (!setup.editor.openPin(std::move(edit))) {
            log(QStringLiteral("edit pin %1: did not open").arg(name));
            passed = false;
            return;
        }
        // Choosing a tool brings up the style row, which statusClearOfStyleRow needs to find
        // visible.
        setup.editor.model()->setTool(rectangleTool);
        setup.settleOpened();

        QQuickWindow* window = setup.window;
        const double r = window->devicePixelRatio();
        const QRectF view = setup.editor.viewRect();
        // The slack for the work area check, one logical pixel in device pixels and never less
        // than 1, since rounding can push an edge slightly over.
        const int m = std::max(1, roundAway(r));
        // The view is logical and the pin is in device pixels: at 1.5 a pin 1200 wide needs a view
        // of 800. Less than half a pixel of difference is allowed for fractional ratios.
        const bool sizeRight
            = std::abs(view.width() * r - pin.width()) < 0.5 && std::abs(view.height() * r - pin.height()) < 0.5;
        // The picture must lie exactly on the pin: window place plus the view's offset, each in
        // device pixels, with no tolerance, so that editing does not make the picture jump.
        const bool placeRight
            = requested.x() + roundAway(view.x() * r) == pin.x() && requested.y() + roundAway(view.y() * r) == pin.y();
        const QRect windowRect(requested, QSize(roundAway(window->width() * r), roundAway(window->height() * r)));
        const bool inside = work.adjusted(-m, -m, m, m).contains(windowRect);
        const bool bandRight = setup.editor.toolbarBelow() == below;
        const bool geometry = setup.editor.pinMode() && sizeRight && placeRight && inside && bandRight;
        const auto number = [](double v) { return QString::number(v, 'g', 6); };
        // Each arg call fills the lowest numbers still open, so the order of the calls matters:
        // the name, the window size, then six texts at once for 4 to 9, then the numbers from 10
        // on.
        log(QStringLiteral("edit pin %1: window %2x%3 logical at %10,%11 (work %12,%13 %14x%15), picture %4,%5 "
                           "%6x%7, band %8%9")
                .arg(name)
                .arg(window->width())
                .arg(window->height())
                .arg(number(view.x()), number(view.y()), number(view.width()), number(view.height()),
                    setup.editor.pinMode() && setup.editor.toolbarBelow() ? QStringLiteral("below")
                                                                          : QStringLiteral("above"),
                    geometry ? QString() : QStringLiteral(" (not as expected)"))
                .arg(requested.x())
                .arg(requested.y())
                .arg(work.x())
                .arg(work.y())
                .arg(work.width())
                .arg(work.height()));

        const QStringList rows = keyRowsOf(window);
        const QString editKey = setup.editor.pinEditKeyText();
        const QString hint = setup.editor.pinEditFinishes()
            ? QCoreApplication::translate("CaptureKeyList", "贴图的编辑键：再按一次也是完成")
            : QCoreApplication::translate("CaptureKeyList", "贴图的编辑键：在这里和截图时一样选工具，完成按 Enter");
        // The three texts, in this order.
        qsizetype at = -1;
        bool pinForm = true;
        for (const QString& text :
            {QCoreApplication::translate("CaptureKeyList", "完成：贴图换成改好的图"), editKey, hint}) {
            // Each search begins after the previous hit, so other rows may stand between the texts
            // but their order must hold: places 2, 5 and 6 pass. After a miss the search begins
            // again at 0, yet pinForm stays false.
            at = rows.indexOf(text, at + 1);
            pinForm = pinForm && at >= 0;
        }
        log(QStringLiteral("edit pin %1: key list %2 (%3 strings, the pin's 编辑 key %4)")
                .arg(name, pinForm ? QStringLiteral("in its pin form") : QStringLiteral("NOT in its pin form"))
                .arg(rows.size())
                .arg(editKey));

        const bool status = statusClearOfStyleRow(window);
        log(QStringLiteral("edit pin %1: size and zoom %2")
                .arg(name,
                    status ? QStringLiteral("beside the style row") : QStringLiteral("NOT beside the style row")));

        const bool saved = saveShot(window, QDir(folder).filePath(name + QStringLiteral(".png")));
        passed = passed && saved && geometry && pinForm && status;
        // Ends this edit before the next case opens another pin in the same window.
        setup.editor.close();
    };

    // The offsets are in device pixels and assume a large enough work area. The first pin needs at
    // least 1600 by 840: a quarter of the width plus 1200, and a third of the height plus 560,
    // have to fit.
    const int L = work.x(), T = work.y(), W = work.width(), H = work.height();
    openCase(QStringLiteral("edit-pin"), QRect(L + W / 4, T + H / 3, 1200, 560), false);
    // Only 8 pixels remain above this pin, so here the toolbar is expected below the picture; the
    // other cases have a third of the height above them and expect it on top.
    openCase(QStringLiteral("edit-pin-below"), QRect(L + W / 4, T + 8, 900, 420), true);
    openCase(QStringLiteral("edit-pin-narrow"), QRect(L + W / 4, T + H / 3, 300, 200), false);
    // Narrow like the case before it, but 8 pixels from the left edge: the window has to stay in
    // the work area and still keep the picture exactly on the pin.
    openCase(QStringLiteral("edit-pin-edge"), QRect(L + 8, T + H / 3, 300, 200), false);

    log(QStringLiteral("edit pin: %1").arg(passedText(passed)));
    return finish(setup.window, passed);
}

} // namespace qx::captureplugin::preview
