/*
 * Draws a fixed series of annotations on a test picture and saves a screenshot of the stages,
 * checking some results in the document or in the grabbed pixels. runAnnotationPreview() builds
 * the model, the QML engine and an off-screen window around them, then hands model and window to
 * Steps. Steps drives the model through the calls a pointer and the style panel would make, and
 * the window shows what comes of it. The steps share one document and its tool settings, so their
 * order matters. A failure is remembered until the end and passed to finish() for the result.
 */
#include "capture/preview/annotation_preview.h"

#include "capture/annotation/annotation_model.h"
#include "capture/annotation/hit_testing.h"
#include "capture/annotation/item_shapes.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"
#include "capture/uikit/quillet_module.h"

#include <QtCore/QDir>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlContext>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::AnnotationModel;
namespace annot = capture::annot;

constexpr char fixtureUrl[] = "qrc:/capture-tools-preview.qml";
// The surface sits at (20, 20) and is as large as the picture, so a picture point is the window
// point less 20 each way. The name previewAnnotation must be in the engine's root context before
// this is loaded.
constexpr char fixture[] = R"(
import QtQuick
import Quillet

Window {
    id: window
    width: 940
    height: 530
    color: Theme.background

    Item {
        id: surface
        x: 20
        y: 20
        width: 900
        height: 400

        AnnotationCanvas {
            anchors.fill: parent
            model: previewAnnotation
            sparse: false
        }
        AnnotateObjects {
            anchors.fill: parent
            annot: previewAnnotation
            keyTarget: surface
        }
    }
    AnnotateStylePanel {
        x: 20
        y: 450
        annot: previewAnnotation
    }
}
)";

QImage basePicture()
{
    // The same 900 by 400 as the surface in the fixture and the crop set later; changing one means
    // changing all three. The white ground is what the pixel check in rectangle() looks for.
    QImage picture(900, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QColor(35, 40, 45));
    QFont font = QGuiApplication::font();
    font.setPixelSize(24);
    painter.setFont(font);
    painter.drawText(QPointF(40, 48), QStringLiteral("截图标注 · 连续折线、贝塞尔曲线与荧光笔"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(QPointF(40, 98), QStringLiteral("矩形荧光笔覆盖一行文字，黑色正文仍然清晰可读。"));
    return picture;
}

QString okText(bool ok)
{
    return ok ? QStringLiteral("ok") : QStringLiteral("FAIL");
}

// The steps, all on one model and one window; each check and each picture
// that is not saved clears `passed`, and every step runs.
class Steps {
public:
    // Model and window are kept by reference and must outlive this object.
    Steps(AnnotationModel& model, QQuickWindow& window, QDir folder)
        : model_(model)
        , window_(window)
        , folder_(std::move(folder))
    {
    }

    // Later steps rely on earlier ones: dimensionLines() undoes the arrow settings, markers()
    // turns the end bars off again, and freehandSpotlight() expects other items above the
    // spotlights.
    bool run()
    {
        rectangle();
        bezier();
        polyline();
        polylineArrows();
        dimensionLines();
        markers();
        spotlights();
        freehandSpotlight();
        pointingNumber();
        return passed_;
    }

private:
    // The operations the steps are made of, the way the capture session drives the model.
    void selectKind(annot::Kind kind)
    {
        // setTool() takes a position in the table of tools, not the value of the kind, so the
        // position is looked up. A kind missing from the table leaves the tool as it was.
        const QList<annot::ToolInfo>& table = annot::tools();
        for (int i = 0; i < table.size(); ++i)
            if (table[i].kind == kind)
                model_.setTool(i);
    }
    void panel(const QVariantMap& change) { model_.setPanel(change); }
    void press(QPoint at)
    {
        // The controls get the press first; only if none takes it does the press go to the drawing
        // itself.
        if (!model_.pressControl(at, Qt::NoModifier))
            model_.pressed(at, Qt::NoModifier);
    }
    void drag(QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        model_.pointerDrag(to, static_cast<int>(modifiers));
    }
    void release(QPoint at) { model_.released(at); }
    void draw(QPoint from, QPoint to)
    {
        press(from);
        drag(to);
        release(to);
    }
    void click(QPoint at)
    {
        press(at);
        release(at);
    }
    void escape() { model_.escapePressed(false); }
    void picture(const QString& name)
    {
        // Lets the window catch up with the model before it is saved; otherwise the picture could
        // show an earlier state.
        settle(&window_, 4);
        pump(150);
        // saveShot() stands before passed_, so the picture is still saved after an earlier
        // failure, when it is most useful. passed_ only ever goes from true to false.
        passed_ = saveShot(&window_, folder_.filePath(name + QStringLiteral(".png"))) && passed_;
    }
    void check(bool ok) { passed_ = passed_ && ok; }
    // The document's items from the top: 0 the last one; null past the bottom.
    const annot::Item* fromTop(const QList<annot::Item>& items, int index) const
    {
        // With three items, index 0 gives items[2]. The pointer reaches into the caller's list, so
        // callers keep that list in a variable of their own while they use it.
        return index < items.size() ? &items[items.size() - 1 - index] : nullptr;
    }

    void rectangle()
    {
        selectKind(annot::Kind::Rect);
        draw({520, 30}, {700, 110});
        picture(QStringLiteral("rect-selected"));
        // Window point (630, 90) is picture point (610, 70), inside the rectangle.
        const QImage grab = window_.grabWindow();
        // The grab is in device pixels, so the logical window point is scaled: at a ratio of 1.5,
        // (630, 90) becomes (945, 135).
        const qreal dpr = grab.devicePixelRatio();
        const auto x = static_cast<int>(std::lround(630 * dpr));
        const auto y = static_cast<int>(std::lround(90 * dpr));
        // A point outside the grab counts as black, so an empty or undersized grab fails the check
        // instead of passing unseen.
        const QColor colour = grab.valid(x, y) ? grab.pixelColor(x, y) : QColor(Qt::black);
        // The point lies in the middle of the rectangle, between the two lines of text, where the
        // picture is white. Anything painted over it while it is selected pulls a channel down to
        // 240 or less.
        const bool shown = colour.red() > 240 && colour.green() > 240 && colour.blue() > 240;
        const int selected = model_.selectedCount();
        log(QStringLiteral("selected rectangle: the picture inside it is %1 (%2), selection %3")
                .arg(shown ? QStringLiteral("shown") : QStringLiteral("COVERED"), colour.name())
                .arg(selected));
        check(shown && selected > 0);
    }

    void bezier()
    {
        selectKind(annot::Kind::Arrow);
        // The mode is set before drawing, so one straight drag is enough; the result is judged by
        // its picture alone.
        panel({{QStringLiteral("lineMode"), QStringLiteral("bezier")}});
        draw({410, 180}, {760, 180});
        picture(QStringLiteral("bezier"));
    }

    void polyline()
    {
        selectKind(annot::Kind::Line);
        panel({{QStringLiteral("lineMode"), QStringLiteral("polyline")}});
        // Each click sets one corner of the path, and finishPath() ends it, as a path does not end
        // with a release.
        for (const QPoint at : {QPoint(60, 200), QPoint(200, 200), QPoint(200, 300), QPoint(300, 300)})
            click(at);
        model_.finishPath(false);
        picture(QStringLiteral("polyline"));
    }

    void polylineArrows()
    {
        selectKind(annot::Kind::Arrow);
        for (const bool hollow : {false, true}) {
            // The hollow arrow is moved down by 40, so its level parts run at y = 290 and 340
            // instead of 250 and 300 and both arrows stay visible.
            const int d = hollow ? 40 : 0;
            escape();
            panel({{QStringLiteral("lineMode"), QStringLiteral("polyline")}, {QStringLiteral("hollowArrow"), hollow}});
            for (const QPoint at :
                {QPoint(420, 250 + d), QPoint(560, 250 + d), QPoint(560, 300 + d), QPoint(740, 300 + d)})
                click(at);
            model_.finishPath(false);
        }
        picture(QStringLiteral("arrow-polyline"));
        const QList<annot::Item> items = model_.document().items;
        // The hollow arrow was drawn last and so lies on top, with the solid one right below.
        const annot::Item* hollow = fromTop(items, 0);
        const annot::Item* solid = fromTop(items, 1);
        // Four clicks must give exactly four points: no corner doubled by a press and its release,
        // none added on finishing.
        const bool ok = hollow && solid && hollow->kind == annot::Kind::Arrow && hollow->isPolylineArrow()
            && hollow->points.size() == 4 && hollow->style.hollowArrow && solid->kind == annot::Kind::Arrow
            && solid->isPolylineArrow() && !solid->style.hollowArrow;
        log(QStringLiteral("polyline arrow: %1 (%2 points)").arg(okText(ok)).arg(hollow ? hollow->points.size() : 0));
        check(ok);
    }

    void dimensionLines()
    {
        // This first change is made with the arrow tool still chosen from the step before. The one
        // after selectKind() is made with the line tool, which polyline() had set to draw paths.
        panel({{QStringLiteral("lineMode"), QStringLiteral("straight")}, {QStringLiteral("hollowArrow"), false}});
        escape();
        selectKind(annot::Kind::Line);
        panel({{QStringLiteral("lineMode"), QStringLiteral("straight")}, {QStringLiteral("endBars"), true}});
        // One level, one upright and one slanted line, so the picture shows the end bars in each
        // direction. Only the slanted one, drawn last, is checked below.
        draw({40, 370}, {300, 370});
        draw({350, 200}, {350, 380});
        draw({800, 150}, {870, 330});
        picture(QStringLiteral("dimension-line"));
        const annot::Document document = model_.document();
        const annot::Item* line = fromTop(document.items, 0);
        // Two segments are expected, one bar for each end of the line.
        const bool ok
            = line && line->kind == annot::Kind::Line && annot::endBarSegments(*line, document.dpr).size() == 2;
        log(QStringLiteral("dimension line: %1").arg(okText(ok)));
        check(ok);
    }

    void markers()
    {
        escape();
        // Done while the line tool is still chosen, before the switch to the marker.
        panel({{QStringLiteral("endBars"), false}});
        selectKind(annot::Kind::Marker);
        panel({{QStringLiteral("markerMode"), QStringLiteral("rectangle")},
            {QStringLiteral("color"), QStringLiteral("#FFFF00")}});
        // Covers the second line of text, whose baseline is at y = 98, so the picture shows
        // whether the words stay readable under the marker.
        draw({36, 75}, {755, 108});
        picture(QStringLiteral("marker-rectangle"));
        escape();
        panel({{QStringLiteral("cornerRadius"), 12}});
        draw({36, 130}, {420, 180});
        picture(QStringLiteral("marker-rounded"));
        escape();
        // Back to square corners before the line mode, so the radius of 12 does not carry over.
        panel({{QStringLiteral("cornerRadius"), 0}});
        panel({{QStringLiteral("markerMode"), QStringLiteral("line")}});
        draw({410, 330}, {760, 330});
        picture(QStringLiteral("marker-line"));
    }

    void spotlights()
    {
        selectKind(annot::Kind::Spotlight);
        panel({{QStringLiteral("spotlightShape"), QStringLiteral("rect")}, {QStringLiteral("spotlightOpacity"), 60}});
        draw({40, 120}, {320, 340});
        draw({400, 150}, {770, 355});
        // No drawing follows this change, so it can show in the picture only through a spotlight
        // already there.
        panel({{QStringLiteral("spotlightShape"), QStringLiteral("ellipse")}});
        picture(QStringLiteral("spotlight"));
    }

    void freehandSpotlight()
    {
        panel({{QStringLiteral("spotlightShape"), QStringLiteral("freehand")}});
        // Draws a rough loop in small moves, which ends near its start at (430, 30).
        press({430, 30});
        for (const QPoint to : {QPoint(520, 18), QPoint(640, 40), QPoint(700, 90), QPoint(650, 130), QPoint(560, 110),
                 QPoint(470, 125), QPoint(420, 80)})
            drag(to);
        release({420, 80});
        // Redactions lie lowest and spotlights right above them: the newest
        // spotlight is the one just below the first other item.
        const annot::Document document = model_.document();
        // Used as the index just past the newest spotlight: if it is 3, the spotlight is items[2].
        // An index of 0 means nothing lies below, and the range test then gives null instead of
        // reading outside the list.
        const int above = annot::firstAboveRedactions(document);
        const annot::Item* spot = above > 0 && above <= document.items.size() ? &document.items[above - 1] : nullptr;
        // The point (560, 70) is well inside the loop, whose edges at x = 560 are at about y = 25
        // and y = 110, so the path must enclose an area rather than just be a line.
        const bool ok
            = spot && spot->isFreehandSpotlight() && annot::freehandSpotlightPath(*spot).contains(QPointF(560, 70));
        log(QStringLiteral("freehand spotlight: %1 (%2 points)").arg(okText(ok)).arg(spot ? spot->points.size() : 0));
        check(ok);
    }

    void pointingNumber()
    {
        selectKind(annot::Kind::Number);
        press({120, 60});
        // The drag with Shift away from the press is what should give the number its second point,
        // which the check below asks for.
        drag({160, 80}, Qt::ShiftModifier);
        drag({230, 150}, Qt::ShiftModifier);
        release({230, 150});
        // Ends any editing the new number started, so that the document and the picture show the
        // finished item.
        model_.finishEditing();
        const QList<annot::Item> items = model_.document().items;
        const annot::Item* number = fromTop(items, 0);
        const bool ok = number && number->kind == annot::Kind::Number && number->points.size() == 2;
        log(QStringLiteral("pointing number: %1").arg(okText(ok)));
        check(ok);
        // The freehand spotlight is pictured only here, together with the number, so this step
        // must come after freehandSpotlight().
        picture(QStringLiteral("spotlight-freehand"));
    }

    AnnotationModel& model_;
    QQuickWindow& window_;
    QDir folder_;
    bool passed_ = true;
};

} // namespace

// Returns 3 if the fixture's window could not be made, otherwise what finish() makes of the window
// and the result.
int runAnnotationPreview(const QStringList& arguments)
{
    const QString folder = valueAfter(arguments, QStringLiteral("--preview-capture-tools"));
    QDir().mkpath(folder.isEmpty() ? QStringLiteral(".") : folder);
    QTranslator english;
    loadLanguage(arguments, english);

    // Destroyed after the window, in this order: component, engine, model.
    auto model = std::make_unique<AnnotationModel>();
    // A ratio of 1.0 makes a document unit one picture pixel, so the coordinates in Steps are
    // pixels of the base picture.
    model->start(basePicture(), 1.0, annot::defaultToolStyles());
    model->setCrop(QRect(0, 0, 900, 400));
    auto engine = std::make_unique<QQmlApplicationEngine>();
    uikit::prepareEngine(*engine);
    // Must come before the window is created, since the fixture's bindings look the model up by
    // this name. The engine does not own it; the unique_ptr does.
    engine->rootContext()->setContextProperty(QStringLiteral("previewAnnotation"), model.get());
    auto component = std::make_unique<QQmlComponent>(engine.get());
    QQuickWindow* window = createFixtureWindow(*component, fixture, QUrl(QLatin1String(fixtureUrl)));
    if (!window)
        return 3;
    showOffScreen(window);
    const bool passed = Steps(*model, *window, QDir(folder)).run();
    return finish(window, passed);
}

} // namespace qx::captureplugin::preview
