/*
 * Runs the presenter against one made-up monitor and tests what its ink window and toolbar show.
 * Hooks replace the desktop and the stored settings, the white board is opened, and a fixed plan
 * is drawn by sending mouse events to the ink window. Both windows are then grabbed and painted
 * into one picture, which is saved and searched for the toolbar's place, after which the boards
 * are switched and a corner pixel read each time. The presenter must outlive the windows' use of
 * it, since both get a pointer to it. The drag helper is shared with other previews.
 */
#include "capture/preview/presenter_preview.h"

#include "capture/presenter/presenter.h"
#include "capture/presenter/presenter_host.h"
#include "capture/presenter/presenter_qml.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_overlay_pixels.h"
#include "capture/preview/preview_window.h"
#include "capture/uikit/quillet_module.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPointingDevice>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::AnnotationModel;
using capture::Presenter;

constexpr int logicalWidth = 1000;
constexpr int logicalHeight = 625;

// Returns null after logging the reason, so the caller has to test the result. The window belongs
// to the caller, which holds or deletes it.
QQuickWindow* createByType(QQmlEngine& engine, const char* type, const QVariantMap& properties)
{
    QString error;
    QQuickWindow* window = qx::createPresenterWindow(engine, type, properties, &error);
    if (!window)
        log(error);
    return window;
}

// Eight hex digits with the alpha first, padded with zeros: qRgb(30, 33, 36) gives "#ff1e2124".
QString colourText(QRgb argb)
{
    return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0'));
}

// The drawing plan of the check, step by step on the presenter's current model.
class Plan {
public:
    // Keeps plain references, so the presenter and the ink window must outlive the plan; here it
    // is a temporary that is gone once the drawing is done.
    Plan(Presenter& presenter, QWindow* ink)
        : presenter_(presenter)
        , ink_(ink)
    {
    }

    // Sixteen gestures in the ink window's logical coordinates, each meant to leave one item: four
    // texts, three clicks and nine drags. The caller requires more than 13 items, so whoever
    // shortens the plan must look at that number too.
    void draw()
    {
        const double columns[] = {90, 395, 700};
        use(6, {{"color", "#212121"}, {"size", 32}, {"bold", true}});
        text({80, 96}, QStringLiteral("新版上线计划"));
        use(0, {{"color", "#1E88E5"}, {"width", 4}});
        for (const double x : columns)
            stroke({{x, 220}, {x + 210, 340}});
        use(6, {{"color", "#212121"}, {"size", 24}, {"bold", false}});
        const QString steps[] = {QStringLiteral("整理需求"), QStringLiteral("开发测试"), QStringLiteral("发布上线")};
        for (int i = 0; i < 3; ++i)
            text({columns[i] + 57, 262}, steps[i]);
        use(2, {{"color", "#FB8C00"}, {"width", 4}});
        stroke({{308, 280}, {387, 280}});
        stroke({{613, 280}, {692, 280}});
        use(7, {{"color", "#E53935"}, {"size", 18}});
        for (const double x : columns) {
            // A single point is a click, here on the upper left corner of each box. The click may
            // leave a text edit or a number edit open; both are ended before the next one, so that
            // the next press does not arrive while an edit is under way.
            stroke({{x, 220}});
            AnnotationModel* model = presenter_.currentModel();
            if (model && model->textEdit())
                model->commitText(QString());
            if (model && model->numberEditId())
                model->closeNumberEdit();
        }
        use(1, {{"color", "#E53935"}, {"width", 4}});
        stroke({{672, 196}, {938, 366}});
        use(5, {{"color", "#FDD835"}, {"width", 20}});
        stroke({{100, 452}, {404, 452}});
        use(6, {{"color", "#212121"}, {"size", 24}, {"bold", false}});
        text({96, 436}, QStringLiteral("周五前完成测试，下周一发布"));
        use(4, {{"color", "#43A047"}, {"width", 6}});
        stroke({{820, 410}, {846, 440}, {900, 384}});
    }

private:
    // The tool is chosen before the style, so the style is set while that tool is the current one.
    // The model is asked for each time instead of being kept, because the presenter decides which
    // one is current.
    void use(int tool, const QVariantMap& style)
    {
        presenter_.setTool(tool);
        if (AnnotationModel* model = presenter_.currentModel())
            model->setPanel(style);
    }
    void stroke(const QList<QPointF>& points) { dragPath(ink_, points, true, 0); }
    // A click puts the text's place and the commit fills it in, so no key events are needed.
    // Without a current model the text is dropped, which the item count then shows.
    void text(QPointF at, const QString& text)
    {
        dragPath(ink_, {at}, true, 0);
        if (AnnotationModel* model = presenter_.currentModel())
            model->commitText(text);
    }

    Presenter& presenter_;
    QWindow* ink_;
};

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// Whether the pixels the toolbar changed on the board all lie in its own
// rectangle, are centred on the board's width and span at least half the
// toolbar's width.
bool toolbarInPlace(const QRect& changed, const QRect& place, int boardWidth, double ratio)
{
    // QRect::right() is the last column inside the rectangle, hence the + 1. A change from 400 to
    // 599 on a board 1000 wide has its middle at (400 + 599 + 1) / 2 = 500 and is 0 off centre.
    const double offCentre = std::abs((changed.left() + changed.right() + 1) / 2.0 - boardWidth / 2.0);
    // The first test rejects a picture the toolbar did not change at all. One device pixel of
    // margin takes up the rounding of the toolbar's place, and the middle may be off by two
    // logical pixels, so 3 device pixels at a ratio of 1.5.
    return !changed.isEmpty() && place.adjusted(-1, -1, 1, 1).contains(changed) && offCentre <= 2 * ratio
        && changed.width() * 2 >= place.width();
}

} // namespace

// The events are sent straight to the window, so the real pointer stays where it is. An empty list
// sends nothing. Without the release the left button still counts as pressed, and the caller has
// to send the release itself, as the laser run does.
void dragPath(QWindow* window, const QList<QPointF>& points, bool release, int delayMs)
{
    if (points.isEmpty())
        return;
    mouseAt(window, QEvent::MouseButtonPress, points.first(), Qt::LeftButton, Qt::LeftButton);
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF from = points[i - 1];
        const QPointF to = points[i];
        // Step 6 lands on the end of the leg, so the corners are hit exactly. A leg from x 0 to 60
        // gives moves at 10, 20, 30, 40, 50 and 60.
        for (int step = 1; step <= 6; ++step) {
            const QPointF point = from + (to - from) * (step / 6.0);
            // A move names no button as its cause but carries the left one as held; that is what
            // makes it part of a drag.
            QMouseEvent move(QEvent::MouseMove, point, QPointF(window->mapToGlobal(point).toPoint()), Qt::NoButton,
                Qt::LeftButton, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
            QCoreApplication::sendEvent(window, &move);
            // Queued events are handled after each move, so the window follows the drag step by
            // step instead of catching up at its end.
            QCoreApplication::processEvents();
            if (delayMs > 0)
                pump(delayMs);
        }
    }
    if (release)
        mouseAt(window, QEvent::MouseButtonRelease, points.last(), Qt::LeftButton, Qt::NoButton);
}

// Returns 4 when the presenter has no screen, 3 when one of the windows cannot be created, and
// otherwise what finish makes of the checks and the saved picture.
int runPresenter(const QStringList& arguments)
{
    const QString folder = valueAfter(arguments, QStringLiteral("--preview-presenter"));
    QDir().mkpath(folder);
    QTranslator english;
    loadLanguage(arguments, english);
    const bool laser = arguments.contains(QLatin1String("--laser"));
    const double ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    // Keeps the presenter's types, which the module registers on import, linked in.
    void (*volatile presenterTypes)() = &capture::registerPresenterQmlTypes;
    Q_UNUSED(presenterTypes);

    // The settings live in memory for this run, with both hints already marked as seen. The map is
    // declared before the presenter because the hooks hold a reference to it and it must be
    // destroyed later.
    QHash<QString, QVariant> settings{
        {QStringLiteral("RecordHintSeen"), true}, {QStringLiteral("ThroughHintSeen"), true}};
    auto presenter = std::make_unique<Presenter>();
    Presenter::Hooks hooks;
    // One monitor, its size in device pixels together with its ratio. The remaining hooks answer
    // that the cursor is on screen 0 and that there is no other window, so the run does not depend
    // on what else is open.
    hooks.monitors = [ratio] {
        return QList<Presenter::Monitor>{
            {QSize(int(std::round(logicalWidth * ratio)), int(std::round(logicalHeight * ratio))), ratio}};
    };
    hooks.screenAtCursor = [] { return 0; };
    hooks.foreignForeground = []() -> quint64 { return 0; };
    hooks.activate = [](quint64) { return false; };
    hooks.windowAtCursor = []() -> quint64 { return 0; };
    hooks.readSetting = [&settings](const QString& key) { return settings.value(key); };
    hooks.writeSetting = [&settings](const QString& key, const QVariant& value) { settings.insert(key, value); };
    presenter->setHooks(std::move(hooks));
    presenter->open();
    // The board is opened before anything is drawn, so the ink goes to the board's model and the
    // desktop's stays empty, which is tested below.
    presenter->toggleBoard(int(Presenter::Board::White));
    capture::PresenterScreen* screen = presenter->screenAt(0);
    if (!screen) {
        log(QStringLiteral("FAIL: no presenter screen"));
        return 4;
    }

    auto engine = std::make_unique<QQmlEngine>();
    uikit::prepareEngine(*engine);
    QQuickWindow* ink = createByType(*engine, "PresenterOverlay",
        {{QStringLiteral("presenter"), QVariant::fromValue(presenter.get())},
            {QStringLiteral("screenModel"), QVariant::fromValue(screen)}});
    std::unique_ptr<QQuickWindow> toolbar(createByType(
        *engine, "PresenterToolbar", {{QStringLiteral("presenter"), QVariant::fromValue(presenter.get())}}));
    // One of the two may exist. The ink is a plain pointer and is deleted here, which does nothing
    // for null, while the toolbar's own pointer takes care of itself.
    if (!ink || !toolbar) {
        delete ink;
        return 3;
    }
    ink->resize(logicalWidth, logicalHeight);
    showOffScreen(ink);
    // The ink takes the keys of text it edits, as it does on the desktop.
    ink->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    showOffScreen(toolbar.get());
    settle(ink, 4);

    Plan(*presenter, ink).draw();
    // The laser is set after the plan, so the plan's strokes are made before it can change what a
    // drag does.
    presenter->setLaser(laser);
    settle(ink, 4);
    settle(toolbar.get(), 4);
    // Three legs of six moves with 12 ms after each, 216 ms in all. The button stays down while
    // the windows are grabbed, so the picture is taken in the middle of the stroke; the release
    // follows once the picture has been tested.
    if (laser)
        dragPath(ink, {{600, 560}, {680, 520}, {760, 545}, {840, 505}}, false, 12);

    bool passed = true;
    AnnotationModel* board = screen->boardModel();
    report(
        passed, presenter->board() == int(Presenter::Board::White) && board, QStringLiteral("the white board is open"));
    const int items = board ? board->itemCount() : 0;
    // Without a board model the count is 0 and the check fails here, so the rest can go on without
    // the model.
    report(passed, board && items > 13 && screen->desk()->itemCount() == 0,
        QStringLiteral("the ink is on the board, not the desktop: %1 item(s)").arg(items));
    QImage inkPicture = ink->grabWindow();
    QImage toolbarPicture = toolbar->grabWindow();
    report(passed, !inkPicture.isNull() && !toolbarPicture.isNull(), QStringLiteral("both windows drawn"));
    log(QStringLiteral("toolbar %1x%2 logical").arg(toolbar->width()).arg(toolbar->height()));

    // The renderings are in device pixels; the toolbar is placed in logical ones.
    QImage picture = inkPicture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage toolbarLayer = toolbarPicture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // With the ratios set, the painter below counts in logical pixels: at 1.5 an x of 200 lands on
    // device pixel 300. The test switch leaves them out to show that the place check notices.
    if (!faultWanted("presenter-toolbar-device-pixels")) {
        picture.setDevicePixelRatio(ink->devicePixelRatio());
        toolbarLayer.setDevicePixelRatio(toolbar->devicePixelRatio());
    }
    // A QImage shares its pixels until one copy is written to. Painting the toolbar gives the
    // picture pixels of its own, and this copy keeps the board without the toolbar.
    const QImage plainBoard = picture;
    // Centred, 12 logical pixels below the top edge. A toolbar 600 wide starts at (1000 - 600) / 2
    // = 200.
    const QPoint toolbarAt((logicalWidth - toolbar->width()) / 2, 12);
    {
        QPainter painter(&picture);
        painter.drawImage(QPointF(toolbarAt), toolbarLayer);
    }
    const QString path = QDir(folder).absoluteFilePath(QStringLiteral("presenter-board.png"));
    const bool saved = !picture.isNull() && savePicture(picture, path, "PNG");
    log(QStringLiteral("%1 %2 %3x%4")
            .arg(saved ? QStringLiteral("saved") : QStringLiteral("NOT saved"), path)
            .arg(picture.width())
            .arg(picture.height()));
    // The toolbar's rectangle in the picture's device pixels, and what drawing it changed.
    const QRect toolbarPlace(QPoint(int(std::lround(toolbarAt.x() * ratio)), int(std::lround(toolbarAt.y() * ratio))),
        toolbarPicture.size());
    // Nothing but the toolbar is painted between the two pictures, so the bounds of their
    // differences are those of the pixels it visibly changed.
    const QRect changed = countDifferences(picture, plainBoard, picture.rect(), 1, 0, {}).bounds;
    report(passed, toolbarInPlace(changed, toolbarPlace, picture.width(), ratio),
        QStringLiteral("the toolbar stands at the top middle of the board: %1 px in %2")
            .arg(rectText(changed), rectText(toolbarPlace)));
    if (laser)
        mouseAt(ink, QEvent::MouseButtonRelease, QPointF(840, 505), Qt::LeftButton, Qt::NoButton);

    // Toggled a second time the white board closes, so the first case below starts from the
    // desktop.
    presenter->toggleBoard(int(Presenter::Board::White));
    pump(300);
    // The pixel lies in the upper left corner, away from the plan, whose first text starts at 80,
    // 96. The toolbar is a window of its own and is not in this grab.
    const auto pixelAfterShow = [&](Presenter::Board kind) {
        presenter->toggleBoard(int(kind));
        pump(300);
        settle(ink, 4);
        return ink->grabWindow().pixel(2, 2);
    };
    // The black board is a dark grey, not 0, 0, 0. The comparison below is exact and includes the
    // alpha, which qRgb sets to 255.
    const QRgb black = qRgb(30, 33, 36);
    const QRgb white = qRgb(255, 255, 255);
    struct Shown {
        Presenter::Board board;
        const char* label;
        QRgb expected;
    };
    // The order matters, as each case starts from the board the one before left: desktop to black,
    // black to white, white to black. This also tests that a switch between two boards replaces
    // the colour.
    for (const Shown& shown : {Shown{Presenter::Board::Black, "the black board from the desktop is black: %1", black},
             Shown{Presenter::Board::White, "the white board after the black one is white: %1", white},
             Shown{Presenter::Board::Black, "the black board after the white one is black: %1", black}}) {
        const QRgb pixel = pixelAfterShow(shown.board);
        report(passed, pixel == shown.expected, QString::fromUtf8(shown.label).arg(colourText(pixel)));
    }

    // The toolbar is destroyed and the ink handed to finish before the presenter goes, since both
    // windows were created with a pointer to it.
    presenter->close();
    toolbar->hide();
    toolbar.reset();
    log(QStringLiteral("presenter checks: %1").arg(passed ? QStringLiteral("passed") : QStringLiteral("failed")));
    // A picture that could not be saved fails the run too, even when every check passed.
    const int result = finish(ink, passed && saved);
    presenter.reset();
    return result;
}

} // namespace qx::captureplugin::preview
